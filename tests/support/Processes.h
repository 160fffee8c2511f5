// Running a child program to its end within a time limit, for tests that start real programs.
#pragma once

#include <QByteArray>
#include <QProcess>

// How a child ended: its exit code (-1 when it crashed or was stopped for running too long) and
// both of its output streams.
struct Ran
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Waits up to `ms` for the started `process` to end; one that is still running then is killed.
Ran finishWithin(QProcess &process, int ms);
