// Starting Codex: the desktop application with the profile as its home, or the command-line
// tool in a new terminal window through the profile's "Open.command".
#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace Launcher {

// The script that enters `project`, makes `folder` the Codex home and replaces itself with
// `tool`: five lines, no line feed after the last.
QString script(const QString &project, const QString &folder, const QString &tool);

// Throws Issue "无法使用该文件夹：名称不是有效的 UTF-8。" for a project folder that the script
// cannot name: the system hands a folder whose name holds bytes that are not UTF-8 to the
// program with U+FFFD in their place, a path that names no folder.
void checkProject(const QString &project);

// With both a folder and a project: Terminal mode (the project checked first). Otherwise desktop
// mode, with CODEX_HOME set to the folder when there is one. Throws Issue with the user-facing
// texts, or with the system's description of a file failure.
QCoro::Task<> launch(std::optional<QString> folder, std::optional<QString> project);

} // namespace Launcher
