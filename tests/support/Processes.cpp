// Bounded runs of child programs.
#include "tests/support/Processes.h"

Ran finishWithin(QProcess &process, int ms)
{
    Ran ran;
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        ran.status = process.exitCode();
    }
    ran.out = process.readAllStandardOutput();
    ran.err = process.readAllStandardError();
    return ran;
}

QString outputOf(const QString &tool, const QStringList &args, int ms)
{
    QProcess process;
    process.start(tool, args);
    return QString::fromUtf8(finishWithin(process, ms).out);
}

Ran providerAuth(const QString &profile)
{
    QProcess auth;
    auth.setProcessChannelMode(QProcess::SeparateChannels);
    auth.setStandardInputFile(QProcess::nullDevice());
    auth.start(qEnvironmentVariable("LUMORA_BIN"), {"--provider-auth", profile});
    return finishWithin(auth, 30000);
}

Child::Child(const QString &program, const QStringList &args)
{
    setProcessChannelMode(QProcess::ForwardedChannels);
    start(program, args);
}

Child::~Child()
{
    if (state() == QProcess::NotRunning) return;
    terminate();
    if (!waitForFinished(5000)) kill();
    waitForFinished();
}

bool startWatcher(QProcess &watcher)
{
    watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    watcher.start(qEnvironmentVariable("LUMORA_SNI_WATCHER"), QStringList());
    return watcher.waitForStarted() && watcher.waitForReadyRead(10000) &&
           watcher.readLine().trimmed() == "ready";
}
