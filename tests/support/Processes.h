// Running child programs for tests that start real ones: to their end within a time limit, or
// alongside the test until it is over.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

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

// Runs a tool of the test desktop with `args` and returns what it printed on standard output.
QString outputOf(const QString &tool, const QStringList &args, int ms = 10000);

// The built program in provider-auth mode for `profile`, with no input; 30 s at most.
Ran providerAuth(const QString &profile);

// Starts the test desktop's StatusNotifierWatcher (the program $LUMORA_SNI_WATCHER names) in
// `watcher`, its errors forwarded; true once it says it owns its name on the session bus.
bool startWatcher(QProcess &watcher);

// `program` started with `args` as a child of the test, its output forwarded. When this goes away
// a child still running is asked to end, and killed after 5 s.
class Child : public QProcess
{
public:
    explicit Child(const QString &program, const QStringList &args = {});
    ~Child() override;
};
