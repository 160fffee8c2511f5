// Finding Codex on this machine and naming the per-account profile folder. On a freedesktop
// system the desktop application is known by its desktop entry; nothing here is cached, so
// installing, moving or quitting Codex shows at the next question.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Launcher {

// The desktop entry by which the Codex desktop application is found and known to run: its
// desktop file id, the name of the file in an applications folder.
inline const QString desktopId = QStringLiteral("com.openai.codex.desktop");

// Where discovery looks. Empty members mean the real machine; tests point them at scratch
// folders.
struct Places
{
    QString root;    // prefix of the fixed tool locations ("/usr/local/bin/codex", ...) and
                     // of the snap folders (/snap/bin, /snap/<name>)
    QString home;    // the user's home folder; empty: QDir::homePath()
    QString program; // this program's executable; empty: QCoreApplication::applicationFilePath()
};
Places &places();

// The program a desktop entry starts, as its Exec key names it (field codes dropped).
struct Application
{
    QString program;          // absolute path, symbolic links resolved
    QStringList args;         // the Exec key's remaining arguments
    QString directory;        // the entry's Path key; empty when it has none
    QString location() const; // the folder holding `program`, symbolic links resolved
};

// Splits a desktop entry's Exec value (already unescaped as a string value) into its words:
// double-quoted words with their backslash escapes, field codes dropped, "%%" kept as "%".
// Nothing when the quoting is broken.
std::optional<QStringList> execWords(const QString &exec);

// The installed Codex desktop application, from the first `desktopId` found in
// $XDG_DATA_HOME/applications and then each $XDG_DATA_DIRS/applications (relative values of
// either ignored, as the XDG rules say).
std::optional<Application> application();

// The folder of the desktop application (the folder holding its program), or nothing.
std::optional<QString> desktop();

// Whether the desktop application runs, judged by the application itself rather than by its
// neighbours: for a program with a folder of its own, any process running from that folder (or
// running the program as a script); for a program in a shared folder such as /usr/bin, that
// program; for `flatpak run <app id>`, an instance of that app in `flatpak ps`; for a snap's
// command (/snap/bin/<name> or `snap run <name>`), a process of that snap; for an AppImage, the
// image or a process it started. False when the application is not installed.
bool running();

// The Codex command-line tool: the first executable file among the known locations: the one the
// desktop application carries in its resources folder (where it is installed), where `npm
// install -g` puts it (/usr/local/bin, or /usr/bin for a prefix of /usr), and the user's own
// program folders for a user prefix (~/.local/bin, ~/.npm-global/bin).
std::optional<QString> cliPath();

// The profile folder of `profile`, "Ferrow/Profiles/<profile>" under the user's data folder
// ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share), created first with mode
// 0700 for every new folder.
// Throws Issue with the system's description when a folder cannot be made.
QString folder(const QString &profile);

// Where folder() puts the profile folder of `profile`, without making anything; empty when there
// is no data folder.
QString folderPath(const QString &profile);

// `text` as one single-quoted word for a POSIX shell.
QString quoted(const QString &text);

// This program's executable path as the profile configuration names it (see Places::program).
QString self();

} // namespace Launcher
