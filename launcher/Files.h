// File helpers shared by the launcher's writers: folders made with owner-only permissions and
// whole-file replacement. Failures are thrown as Issue carrying the system's description.
#pragma once

#include <QByteArray>
#include <QString>

namespace Launcher::Files {

// Throws Issue with the system's description of errno value `code`.
[[noreturn]] void fail(int code);

// Makes `path` and every missing parent, new folders with mode 0700; existing ones are left as
// they are.
void makePath(const QString &path);

// Replaces the file at `path` with `bytes`, whole or not at all; the new file has mode 0600.
void replace(const QString &path, const QByteArray &bytes);

} // namespace Launcher::Files
