// "保持登录": the user's choice to stay signed in across starts. While it is on, the relay's
// sign-in token is kept in the Secret Service (launcher/Kept.h), and the next start signs in with
// it without a window and without a password; while it is off (the default) nothing is kept and
// every start is signed out.
//
// One account is kept: the last one signed in with the switch on. A sign-out deletes it and turns
// the switch off (the next person at the machine signs in without it unless they ask); the relay
// refusing the kept token deletes it and leaves the switch on for the sign-in that follows. A
// keyring that is locked leaves the program signed out with a notice: nothing here ever unlocks
// it, so nothing here ever prompts. The switch itself is in the user's preferences; the token is
// never written anywhere but the Secret Service.
#pragma once

#include "session/Preferences.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class Session;

class Keep : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool on READ on WRITE setOn NOTIFY onChanged)

public:
    // `retry` is how long after a relay that could not be reached the kept sign-in is tried again.
    Keep(Session &session, std::chrono::milliseconds retry);

    bool on() const;
    // Turning it on while signed in keeps the current sign-in at once (refused with a notice when
    // the keyring is locked: the switch then stays off); turning it off deletes what is kept.
    void setOn(bool value);

    // At the application's start: with the switch on, signs in with the kept token of this
    // relay, as an action of the session (busy meanwhile). Nothing is read while it is off.
    void resume();
    // The sign-in card has a name or a password typed: a retry of the kept sign-in waits, so that
    // it does not sign in over what the user is doing.
    void setTyping(bool typing) { m_typing = typing; }

    static const QString refusedNotice;      // the relay refused the kept token
    static const QString lockedNotice;       // the keyring holding it is locked at the start
    static const QString unreadableNotice;   // no Secret Service to read it from
    static const QString unkeptLockedNotice; // the sign-in could not be kept: keyring locked
    static const QString unkeptNotice;       // the sign-in could not be kept: anything else

signals:
    void onChanged();

private:
    void signedChanged();
    QCoro::Task<> resumeWith(QString token);
    // Keeps the session's current token; false (with the notice why) when it could not.
    bool store();
    // Deletes what is kept and writes the switch: `on`, or off. Off with nothing left to delete
    // is written as never used, so that later starts do not even look.
    void write(bool on);
    void tryAgain();

    Session &s;
    Preferences preferences;
    bool resuming = false; // the session is being signed in with the kept token
    bool m_typing = false;
    QTimer again;
};
