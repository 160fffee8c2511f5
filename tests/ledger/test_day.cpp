// The day follows the wall clock: with the whole process (and the relay it starts) under
// libfaketime, the clock is moved a day ahead and back, as a machine that slept through
// midnight or had its clock set sees it, and the tray panel's "今日已用", the history chart's
// days and the validity line turn with it, and again when the time zone changes. No timer of the
// program is due then: only its look at the wall clock notices. And when logind says the machine
// woke, they turn at once: the test's own bus stands in for the system bus there, and a
// connection of the test owns logind's name on it and sends its signal.
#include "session/Session.h"
#include "session/Today.h"
#include "tests/support/Drive.h"
#include "tests/support/Files.h"
#include "tests/support/Relay.h"
#include "ui/controls/Validity.h"
#include "ui/history/UsageChartModel.h"
#include "ui/tray/MenuPanelModel.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <ctime>

using namespace std::chrono_literals;

class TestDay : public QObject
{
    Q_OBJECT

    Relay relay;
    QElapsedTimer steady;

    // Moves this process's wall clock to `seconds` from the true time and waits until it has
    // (libfaketime reads the file again each second): the wall clock against the steady one.
    static void moveClock(qint64 seconds)
    {
        const QString file = qEnvironmentVariable("FAKETIME_TIMESTAMP_FILE");
        QVERIFY(!file.isEmpty());
        QVERIFY(
            writeFile(file, (seconds < 0 ? "" : "+") + QByteArray::number(seconds) + '\n', false));
    }
    qint64 offset() const { return QDateTime::currentMSecsSinceEpoch() - steady.elapsed(); }
    static void setZone(const char *zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("FAKETIME_TIMESTAMP_FILE"),
                 "runs under libfaketime (see tests/ledger/CMakeLists.txt)");
        steady.start();
        // The system bus is the test's own (asked for once per process, so before anything).
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));
        // The figures are looked at often, so that the test need not wait a minute.
        Today::setEvery(100ms);
        // A zone twelve hours behind UTC: the zone of the second half is 26 hours ahead of it,
        // on another date at any instant.
        setZone("Etc/GMT+12");
    }
    void cleanupTestCase() { QFile::remove(qEnvironmentVariable("FAKETIME_TIMESTAMP_FILE")); }

    void turns()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        relay.patchAccount(
            QStringLiteral("demo"),
            {{"ends", now + 10 * 86400 + 3600},
             {"history",
              QJsonArray{QJsonObject{
                  {"kind", "模型调用"}, {"model", "luna-mini"}, {"ts", now}, {"delta", -2500}}}}});
        Session s(relay.base());
        QVERIFY(signInAs(s, QStringLiteral("demo"), QStringLiteral("demo1234")));

        MenuPanelModel panel;
        panel.setSession(&s);
        panel.setShown(true);
        UsageChartModel chart;
        chart.setSession(&s);
        Validity validity;
        validity.setSession(&s);
        validity.setShown(true);
        auto lastDay = [&] {
            return chart.data(chart.index(chart.rowCount() - 1), UsageChartModel::Date).toString();
        };
        const QDate today = QDateTime::currentDateTime().date();
        QCOMPARE(panel.today(), QStringLiteral("今日已用 0.25 积分"));
        QCOMPARE(lastDay(), UsageChartModel::dayName(today));
        QVERIFY2(validity.text().startsWith(QStringLiteral("剩余 11 天")),
                 qPrintable(validity.text()));

        // A day ahead, as after a night asleep. The panel's line is read again when the panel
        // says it changed, as its view reads it.
        QSignalSpy told(&panel, &MenuPanelModel::changed);
        const qint64 before = offset();
        moveClock(86400);
        QTRY_VERIFY_WITH_TIMEOUT(offset() - before > 86000 * 1000, 10000);
        QTRY_VERIFY(!told.isEmpty());
        QCOMPARE(panel.today(), QStringLiteral("今日已用 0 积分"));
        QTRY_COMPARE(lastDay(), UsageChartModel::dayName(today.addDays(1)));
        QTRY_VERIFY2(validity.text().startsWith(QStringLiteral("剩余 10 天")),
                     qPrintable(validity.text()));

        // And back.
        moveClock(0);
        told.clear();
        QTRY_VERIFY_WITH_TIMEOUT(offset() - before < 1000 * 1000, 10000);
        QTRY_VERIFY(!told.isEmpty());
        QCOMPARE(panel.today(), QStringLiteral("今日已用 0.25 积分"));
        QTRY_COMPARE(lastDay(), UsageChartModel::dayName(today));
        QTRY_VERIFY2(validity.text().startsWith(QStringLiteral("剩余 11 天")),
                     qPrintable(validity.text()));

        // The zone changes under the running program: another date at the same instant. The
        // record is of today there too; the chart's days and the line's end move.
        const QString line = validity.text();
        setZone("Pacific/Kiritimati");
        const QDate there = QDateTime::currentDateTime().date();
        QVERIFY(there != today);
        QTRY_COMPARE(lastDay(), UsageChartModel::dayName(there));
        QTRY_VERIFY(validity.text() != line);
        QCOMPARE(panel.today(), QStringLiteral("今日已用 0.25 积分"));
        setZone("Etc/GMT+12");
    }

    void wakes()
    {
        // The models look each minute, here not within the test.
        Today::setEvery(3600s);
        QDBusConnection logind =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("logind"));
        QVERIFY(logind.isConnected());
        QVERIFY(logind.registerService(QStringLiteral("org.freedesktop.login1")));

        const qint64 now = QDateTime::currentSecsSinceEpoch();
        relay.patchAccount(
            QStringLiteral("demo"),
            {{"history",
              QJsonArray{QJsonObject{
                  {"kind", "模型调用"}, {"model", "luna-mini"}, {"ts", now}, {"delta", -2500}}}}});
        Session s(relay.base());
        QVERIFY(signInAs(s, QStringLiteral("demo"), QStringLiteral("demo1234")));
        MenuPanelModel panel;
        panel.setSession(&s);
        panel.setShown(true);
        UsageChartModel chart;
        chart.setSession(&s);
        auto lastDay = [&] {
            return chart.data(chart.index(chart.rowCount() - 1), UsageChartModel::Date).toString();
        };
        const QDate today = QDateTime::currentDateTime().date();
        QCOMPARE(lastDay(), UsageChartModel::dayName(today));

        // The machine sleeps through the night: the wall clock is a day on when it wakes.
        const qint64 before = offset();
        auto prepare = [&](bool going) {
            QDBusMessage signal =
                QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                           QStringLiteral("org.freedesktop.login1.Manager"),
                                           QStringLiteral("PrepareForSleep"));
            signal << going;
            QVERIFY(logind.send(signal));
        };
        prepare(true);
        moveClock(86400);
        QTRY_VERIFY_WITH_TIMEOUT(offset() - before > 86000 * 1000, 10000);
        // Nothing has told the models yet.
        QCOMPARE(lastDay(), UsageChartModel::dayName(today));
        QSignalSpy told(&panel, &MenuPanelModel::changed);
        prepare(false);
        QTRY_COMPARE(lastDay(), UsageChartModel::dayName(today.addDays(1)));
        QTRY_VERIFY(!told.isEmpty());
        QCOMPARE(panel.today(), QStringLiteral("今日已用 0 积分"));

        moveClock(0);
        QTRY_VERIFY_WITH_TIMEOUT(offset() - before < 1000 * 1000, 10000);
        Today::setEvery(100ms);
    }
};

QTEST_GUILESS_MAIN(TestDay)
#include "test_day.moc"
