// Codex helpers shared by the launch, session, soak and audit tests.
#include "tests/support/Codex.h"

#include "tests/support/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

QString codexBinary()
{
    return qEnvironmentVariable("LUMORA_CODEX_ROOT") + QStringLiteral("/node_modules/.bin/codex");
}

void linkCodex(const QString &root)
{
    const QString codex = codexBinary();
    QVERIFY2(QFileInfo(codex).isExecutable(), qPrintable(codex));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/usr/local/bin")));
    QVERIFY(QFile::link(codex, root + QStringLiteral("/usr/local/bin/codex")));
}

void codexDesktopEntry(const QString &applications, const QString &program)
{
    QVERIFY(writeFile(applications + QStringLiteral("/com.openai.codex.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Codex\nExec=" +
                          QFile::encodeName(program) + " %U\n"));
}

void recordingTerminal(const QString &script, const QString &log)
{
    QVERIFY(writeFile(
        script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(log) + "'\n", true));
    qputenv("TERMINAL", QFile::encodeName(script));
}

Ran codexExec(const QString &home, const QString &project, const QString &tmp)
{
    QProcess codex;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CODEX_HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), tmp);
    codex.setProcessEnvironment(environment);
    codex.setWorkingDirectory(project);
    codex.setStandardInputFile(QProcess::nullDevice());
    codex.setProcessChannelMode(QProcess::SeparateChannels);
    codex.start(codexBinary(), {"--disable", "plugins", "-c", "analytics.enabled=false", "exec",
                                "--skip-git-repo-check", "-s", "read-only", "Reply only OK."});
    return finishWithin(codex, 120000);
}
