// A flow's hold on the sign-out generation it began in, and the scope its relay requests live in.
// QCoro has no cancellation, so every flow of the session and of its rooms (PaymentFlow,
// LaunchFlow) checks its era after each wait: once the account signed out, the flow's scope ended
// (a stopped poll or watcher) or the session is gone, the flow ends there without writing.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>

class Session;

// Thrown inside a flow that resumed after its account signed out; ends the flow silently.
struct Superseded
{
};

struct Era
{
    QPointer<Session> self;
    quint64 epoch = 0;
    QPointer<QObject> scope;
    bool live() const;
    void check() const; // throws Superseded when no longer live
};

// Awaits `work`; throws Superseded when the era ended meanwhile, otherwise what `work` threw.
QCoro::Task<> settle(Era era, QCoro::Task<> work);
