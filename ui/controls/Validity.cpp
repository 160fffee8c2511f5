// The validity line, read again as time passes while it is on screen.
#include "ui/controls/Validity.h"

#include "session/Session.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// The latest a shown line is read again, whatever the record says: it also picks up a clock that
// was set or a machine that slept.
constexpr auto most = 60s;

} // namespace

Validity::Validity(QObject *parent) : QObject(parent), ViewModel(this)
{
    wake.setSingleShot(true);
    // The turn of a day or the end should show at once, not within the coarse timer's slack.
    wake.setTimerType(Qt::PreciseTimer);
    connect(&wake, &QTimer::timeout, this, &Validity::read);
    connect(&day, &Today::turned, this, &Validity::read);
}

void Validity::follow(Session &session)
{
    connect(&session, &Session::meChanged, this, &Validity::read);
}

void Validity::sessionSet()
{
    emit sessionChanged();
    read();
}

void Validity::setShown(bool value)
{
    if (m_shown == value) return;
    m_shown = value;
    day.setShown(value);
    emit shownChanged();
    read();
}

void Validity::read()
{
    const QString now = s ? s->expiry() : QString();
    if (now != m_text) {
        m_text = now;
        emit textChanged();
    }
    wake.stop();
    if (!m_shown || !s) return;
    // A line without an end, or past it, changes only with a new record, which reads it anew.
    if (const std::optional<std::chrono::milliseconds> turn = s->expiryTurn())
        wake.start(std::min<std::chrono::milliseconds>(*turn, most));
}
