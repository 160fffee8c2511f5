// Start at login: the XDG autostart entry of Lumora,
// $XDG_CONFIG_HOME/autostart/app.lumora.Lumora.desktop, which the desktop's session manager reads
// at login and which starts the program with
// --background (into the tray, without its window). Whether it is on is read back from the file
// every time, so that a user who removed or disabled the entry by hand sees that.
#pragma once

#include <QString>

namespace Autostart {

// The desktop entry's id, the same as the installed entry's (and the session-bus name's).
inline const QString id = QStringLiteral("app.lumora.Lumora");

// $XDG_CONFIG_HOME/autostart/app.lumora.Lumora.desktop (~/.config where XDG_CONFIG_HOME is unset,
// empty or relative).
QString file();

// Whether the entry at `path` starts Lumora at login: it exists and is a desktop entry that is
// not hidden and not switched off (Hidden=true, X-GNOME-Autostart-enabled=false).
bool enabled(const QString &path = file());

// Writes (atomically) the entry that starts `program` with --background, or removes the file.
// False when that failed; the file then is as it was.
bool set(bool on, const QString &program, const QString &path = file());

} // namespace Autostart
