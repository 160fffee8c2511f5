// The user's calendar day, watched (see Today.h).
#include "session/Today.h"

#include "session/Usage.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

namespace {

std::chrono::milliseconds every = std::chrono::minutes(1);

} // namespace

Today::Today(QObject *parent) : QObject(parent), seen(date())
{
    minute.setTimerType(Qt::CoarseTimer);
    connect(&minute, &QTimer::timeout, this, &Today::look);
    midnight.setSingleShot(true);
    midnight.setTimerType(Qt::PreciseTimer);
    connect(&midnight, &QTimer::timeout, this, &Today::look);
    armMidnight();

    // A timer on the wall clock that the kernel cancels when the clock is set.
    clock = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (clock >= 0) {
        clockSet = new QSocketNotifier(clock, QSocketNotifier::Read, this);
        connect(clockSet, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            // ECANCELED: the clock was set. Either way the timer is set again and the day read.
            [[maybe_unused]] const ssize_t got = ::read(clock, &expirations, sizeof expirations);
            armClock();
            look();
        });
        armClock();
    }

    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        system.connect(QStringLiteral("org.freedesktop.login1"),
                       QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager"),
                       QStringLiteral("PrepareForSleep"), this, SLOT(sleeping(bool)));
        system.connect(QStringLiteral("org.freedesktop.timedate1"),
                       QStringLiteral("/org/freedesktop/timedate1"),
                       QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged"), this, SLOT(zoneChanged()));
    }
}

Today::~Today()
{
    if (clock >= 0) ::close(clock);
}

QDate Today::date()
{
    return QDateTime::currentDateTime().date();
}

QTimeZone Today::zone()
{
    return QTimeZone::systemTimeZone();
}

void Today::setEvery(std::chrono::milliseconds value)
{
    every = value;
}

void Today::setShown(bool value)
{
    if (m_shown == value) return;
    m_shown = value;
    if (m_shown) {
        minute.start(every);
        // What was shown last may be of another day by now.
        look();
    } else {
        minute.stop();
    }
}

void Today::armClock()
{
    // Far in the future, absolute on the wall clock: it never expires, it is only cancelled.
    itimerspec far{};
    far.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    timerfd_settime(clock, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr);
}

void Today::armMidnight()
{
    midnight.start(
        int(Usage::untilNextDay(QDateTime::currentMSecsSinceEpoch(), QTimeZone::systemTimeZone())));
}

void Today::look()
{
    armMidnight();
    const QDate now = date();
    if (now == seen) return;
    seen = now;
    emit turned();
}

void Today::sleeping(bool going)
{
    if (!going) look();
}

void Today::zoneChanged()
{
    look();
}
