// The program's windows on the test display as a person sees them, read and worked with the X
// tools of the test desktop (xwininfo, xdotool) rather than through the program.
#pragma once

#include <QString>
#include <QStringList>

// The program's mapped top-level windows named "Lumora" (its window class, so not a test's own),
// as "<id> <width>x<height>".
QStringList shownWindows();

// Closes a window (an id, or an entry of shownWindows()) with its own close control, as a person
// would.
void closeByControl(const QString &window);
