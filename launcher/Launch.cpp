// Desktop mode starts the desktop entry's program as a detached process; Terminal mode hands the
// profile's script to a terminal emulator, the way a desktop opens a command in a new window.
#include "launcher/Launch.h"

#include "launcher/Discovery.h"
#include "launcher/Files.h"
#include "launcher/Texts.h"
#include "service/Issue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>

namespace Launcher {

QString script(const QString &project, const QString &folder, const QString &tool)
{
    return QStringList{
        QStringLiteral("#!/bin/zsh"),
        QStringLiteral("set -eu"),
        QStringLiteral("cd ") + quoted(project),
        QStringLiteral("export CODEX_HOME=") + quoted(folder),
        QStringLiteral("exec ") + quoted(tool),
    }
        .join(u'\n');
}

namespace {

struct Terminal
{
    QString program;
    QStringList args; // put before the script's path
};

// $TERMINAL and x-terminal-emulator follow the common "-e command" convention; the known
// emulators each have their own way to run one command in a new window.
std::optional<Terminal> terminal()
{
    const QString chosen = qEnvironmentVariable("TERMINAL");
    if (!chosen.isEmpty()) {
        const QString found = QStandardPaths::findExecutable(chosen);
        if (!found.isEmpty()) return Terminal{found, {QStringLiteral("-e")}};
    }
    const QList<Terminal> known{
        {QStringLiteral("x-terminal-emulator"), {QStringLiteral("-e")}},
        {QStringLiteral("gnome-terminal"), {QStringLiteral("--")}},
        {QStringLiteral("konsole"), {QStringLiteral("-e")}},
        {QStringLiteral("xfce4-terminal"), {QStringLiteral("-x")}},
        {QStringLiteral("mate-terminal"), {QStringLiteral("-x")}},
        {QStringLiteral("kitty"), {}},
        {QStringLiteral("alacritty"), {QStringLiteral("-e")}},
        {QStringLiteral("foot"), {}},
        {QStringLiteral("xterm"), {QStringLiteral("-e")}},
    };
    for (const Terminal &candidate : known) {
        const QString found = QStandardPaths::findExecutable(candidate.program);
        if (!found.isEmpty()) return Terminal{found, candidate.args};
    }
    return std::nullopt;
}

void openInTerminal(const QString &path)
{
    const auto chosen = terminal();
    if (!chosen) throw Issue{Texts::Launcher::noTerminal};
    QProcess starter;
    starter.setProgram(chosen->program);
    starter.setArguments(chosen->args + QStringList{path});
    starter.setStandardInputFile(QProcess::nullDevice());
    if (!starter.startDetached()) throw Issue{Texts::Launcher::noTerminal};
}

} // namespace

void checkProject(const QString &project)
{
    // Only a name that lost bytes holds U+FFFD and names nothing; a folder whose name really
    // holds that character exists as given.
    if (!project.contains(QChar::ReplacementCharacter)) return;
    struct stat info;
    if (::stat(QFile::encodeName(project).constData(), &info) == 0) return;
    throw Issue{Texts::Launcher::folderNotUtf8};
}

QCoro::Task<> launch(std::optional<QString> folder, std::optional<QString> project)
{
    if (folder && project) {
        checkProject(*project);
        const auto tool = cliPath();
        if (!tool) throw Issue{Texts::Launcher::noCodex};
        const QString path = QDir(*folder).filePath(QStringLiteral("Open.command"));
        // Executable by its owner from the moment it is in place.
        Files::replace(path, script(*project, *folder, *tool).toUtf8(), Texts::Launcher::scriptFile,
                       0700);
        openInTerminal(path);
        co_return;
    }

    if (running()) throw Issue{Texts::Launcher::codexRunning};
    const auto app = application();
    if (!app) throw Issue{Texts::Launcher::noDesktopApp};
    QProcess starter;
    starter.setProgram(app->program);
    starter.setArguments(app->args);
    if (!app->directory.isEmpty()) starter.setWorkingDirectory(app->directory);
    if (folder) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CODEX_HOME"), *folder);
        starter.setProcessEnvironment(environment);
    }
    starter.setStandardInputFile(QProcess::nullDevice());
    if (!starter.startDetached()) throw Issue{starter.errorString()};
    co_return;
}

} // namespace Launcher
