// Staying signed in across starts (see Keep.h).
#include "session/Keep.h"
#include "session/Texts.h"

#include "launcher/Kept.h"
#include "service/Gateway.h"
#include "service/Issue.h"
#include "session/Session.h"

#include <QPointer>

#include <exception>
#include <string>

const QString Keep::refusedNotice = Texts::Session::keepRefused;
const QString Keep::lockedNotice = Texts::Session::keepLocked;
const QString Keep::unreadableNotice = Texts::Session::keepUnreadable;
const QString Keep::unkeptLockedNotice = Texts::Session::unkeptLocked;
const QString Keep::unkeptNotice = Texts::Session::unkept;

Keep::Keep(Session &session, std::chrono::milliseconds retry) : QObject(&session), s(session)
{
    again.setSingleShot(true);
    again.setInterval(retry);
    connect(&again, &QTimer::timeout, this, &Keep::tryAgain);
    connect(&s, &Session::signedChanged, this, &Keep::signedChanged);
}

bool Keep::on() const
{
    return preferences.keep().value_or(false);
}

void Keep::setOn(bool value)
{
    if (value == on()) return;
    // Turned on while signed in, the sign-in of this run is the one kept; turned on on the
    // sign-in page, the sign-in that follows is.
    if (value && s.isSigned() && !store()) {
        emit onChanged(); // the switch that was flipped goes back
        return;
    }
    if (!value) again.stop();
    write(value);
    emit onChanged();
}

void Keep::write(bool value)
{
    std::optional<bool> kept = value;
    if (!value && Kept::erase()) kept.reset();
    s.unsaved(Preferences::name, Preferences::notice(preferences.setKeep(kept)));
}

bool Keep::store()
{
    const QString token = s.api().access;
    if (token.isEmpty()) return true; // a relay that gave no token: nothing to keep
    switch (Kept::save(s.api().base().toStdString(), token.toStdString())) {
    case Kept::Saved::Yes:
        return true;
    case Kept::Saved::Locked:
        s.setNotice(unkeptLockedNotice);
        return false;
    case Kept::Saved::Failed:
        s.setNotice(unkeptNotice);
        return false;
    }
    return false;
}

void Keep::signedChanged()
{
    again.stop();
    if (s.isSigned()) {
        // Signed in with the password while the switch is on: this account is the one kept now.
        if (!resuming && on()) store();
        return;
    }
    // Signed out: what is kept goes, and the switch with it. A switch never used means nothing
    // was ever kept, and the keyring is not even asked.
    if (!preferences.keep()) return;
    const bool was = on();
    write(false);
    if (was) emit onChanged();
}

void Keep::resume()
{
    if (!on()) {
        // Off, but an earlier deletion found the keyring locked: try it again now.
        if (preferences.keep().has_value()) write(false);
        return;
    }
    if (s.isSigned() || s.busy()) return;
    std::string token;
    switch (Kept::read(s.api().base().toStdString(), token)) {
    case Store::Found::Token:
        s.task([this, kept = QString::fromStdString(token)] { return resumeWith(kept); });
        break;
    case Store::Found::Nothing:
        break; // nothing kept for this relay (yet)
    case Store::Found::Locked:
        s.setNotice(lockedNotice);
        break;
    case Store::Found::Unreachable:
        s.setNotice(unreadableNotice);
        break;
    }
}

QCoro::Task<> Keep::resumeWith(QString token)
{
    QPointer<Keep> self(this);
    resuming = true;
    std::exception_ptr failure;
    try {
        co_await s.resume(token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return; // the session ended meanwhile
    resuming = false;
    if (!failure) co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const Issue &issue) {
        if (issue.status == 401) {
            // The relay no longer knows the token (it expired, or was revoked): it goes, and the
            // sign-in page asks for the password; the switch stays on for that sign-in.
            Kept::erase();
            throw Issue{refusedNotice, issue.status};
        }
        // The relay is there but failing: the kept sign-in is tried again later.
        if (issue.status >= 500) again.start();
        throw;
    } catch (const TransportError &) {
        // No relay yet (at login the network may still be coming up): tried again later.
        again.start();
        throw;
    }
}

void Keep::tryAgain()
{
    if (s.isSigned() || !on()) return;
    // Not in the middle of another action, nor of a sign-in being typed.
    if (s.busy() || m_typing) {
        again.start();
        return;
    }
    resume();
}
