// What every view model shares: the session that its view hands it as the model's `session`
// property. Setting another session first cuts every connection from the old one to the model,
// then lets the model follow the new one, and then tells the view; so a model never hears a
// session it has let go, and a view never reads a model that has not caught up.
#pragma once

#include "session/Session.h"

#include <QObject>
#include <QPointer>

#include <initializer_list>

class ViewModel
{
public:
    Session *session() const { return s; }
    void setSession(Session *value)
    {
        if (s == value) return;
        if (s) {
            // The session and its rooms, whose signals some models follow too.
            for (QObject *from :
                 std::initializer_list<QObject *>{s, &s->payment(), &s->launch(), &s->walletForm()})
                QObject::disconnect(from, nullptr, self, nullptr);
        }
        s = value;
        if (s) follow(*s);
        sessionSet();
    }

protected:
    // `self` is the model itself, the receiver of its connections to the session.
    explicit ViewModel(QObject *self) : self(self) {}
    ~ViewModel() = default;

    // Connects the signals of `session` that the model follows.
    virtual void follow(Session &session) = 0;
    // After each change of session, also to none: emits sessionChanged and what follows from it.
    virtual void sessionSet() = 0;

    QPointer<Session> s;

private:
    QObject *const self;
};
