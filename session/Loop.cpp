// The run, scope and sleep of a background loop of the session.
#include "session/Loop.h"

#include <QCoroTimer>

QObject *Loop::renew(QObject *parent)
{
    stop();
    scope = new QObject(parent);
    return scope;
}

void Loop::stop()
{
    delete scope;
    if (nap) nap->start(0);
}

QCoro::Task<> Loop::sleep(std::chrono::milliseconds span)
{
    QTimer timer;
    timer.setSingleShot(true);
    nap = &timer;
    timer.start(span);
    co_await timer;
}
