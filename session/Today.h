// The user's calendar day, as the wall clock and the local time zone give it now. Figures of
// "today" and of calendar days ask it when they are read and are told when the day turns: at
// midnight, and also when the wall clock moves under a running program (the machine slept
// through midnight, the clock was set, the time zone changed), which a timer alone misses
// because timers run on a clock that stops and never jumps.
//
// It looks again when logind says the machine woke (PrepareForSleep, where there is a system
// bus), when the kernel says the wall clock was set (a timer cancelled on a clock change),
// when timedated says the zone changed, and, while a view shows its figures, each minute,
// which catches whatever the others did not report.
#pragma once

#include <QDate>
#include <QObject>
#include <QTimeZone>
#include <QTimer>

#include <chrono>

class QSocketNotifier;

class Today : public QObject
{
    Q_OBJECT

public:
    explicit Today(QObject *parent = nullptr);
    ~Today() override;

    // The local date now.
    static QDate date();
    // The local time zone now (it may change while the program runs).
    static QTimeZone zone();

    // Whether the figures are on screen: the minute's look runs only then.
    void setShown(bool value);
    bool shown() const { return m_shown; }

    // How often a shown day looks at the clock; a minute unless a test shortens it.
    static void setEvery(std::chrono::milliseconds value);

signals:
    // The local date is another than at the last look.
    void turned();

private slots:
    void look();
    void sleeping(bool going);
    void zoneChanged();

private:
    void armClock();
    void armMidnight();

    QDate seen;
    bool m_shown = false;
    QTimer minute;
    QTimer midnight;
    int clock = -1; // timerfd cancelled when the wall clock is set
    QSocketNotifier *clockSet = nullptr;
};
