// Bounded waits for child programs.
#include "Processes.h"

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
