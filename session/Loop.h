// One of the session's background loops, the credit poll or the payment watcher: at most one run
// of it at a time. A run sleeps between its rounds and sends its relay requests within its own
// scope object. Stopping the run ends that scope, which aborts those requests and tells the run
// that it is over when it next looks (the scope is part of its era), and wakes its sleep, so that
// the run ends at once rather than at its next round.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class Loop
{
public:
    // Stops the current run and returns the scope of the next one, a child of `parent` (the
    // sign-out generation's scope, so that a sign-out ends the run too).
    QObject *renew(QObject *parent);
    // Stops the current run, if there is one.
    void stop();
    // One sleep of the current run: `span`, or until the run is stopped.
    QCoro::Task<> sleep(std::chrono::milliseconds span);

private:
    QPointer<QObject> scope;
    QPointer<QTimer> nap;
};
