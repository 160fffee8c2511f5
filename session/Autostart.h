// Start at login: the XDG autostart entry of Lumora,
// $XDG_CONFIG_HOME/autostart/app.lumora.Lumora.desktop, which the desktop's session manager reads
// at login and which starts the program with
// --background (into the tray, without its window). Whether it is on is read back from the file
// every time, so that a user who removed or disabled the entry by hand sees that.
#pragma once

#include "launcher/Files.h"
#include "session/Texts.h"

#include <QString>

namespace Autostart {

// The desktop entry's id, the same as the installed entry's (and the session-bus name's).
inline const QString id = QStringLiteral("app.lumora.Lumora");

// The entry as a notice of a failed write names it.
inline const QString name = Texts::Session::autostartFile;

// $XDG_CONFIG_HOME/autostart/app.lumora.Lumora.desktop (~/.config where XDG_CONFIG_HOME is unset,
// empty or relative).
QString file();

// Whether the entry at `path` starts Lumora at login: it exists and is a desktop entry that is
// not hidden and not switched off (Hidden=true, X-GNOME-Autostart-enabled=false).
bool enabled(const QString &path = file());

// Writes the entry that starts `program` with --background (Launcher::Files::put: whole or not at
// all, never through a symbolic link), or removes the file. On failure the file is as it was.
Launcher::Files::Written set(bool on, const QString &program, const QString &path = file());

// What the user is told of a failed set(): "磁盘空间不足，登录时启动项未能保存。"
QString notice(Launcher::Files::Written written);

} // namespace Autostart
