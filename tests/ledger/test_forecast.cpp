// The credit's forecast without a window: a table of ledgers (empty, one day, a spike, a refill
// mid-week, a period ending tomorrow, a ledger that begins mid-week, time zones, a clock moved
// back, the longest numbers) read as the credit card and the tray panel word them; and the rule
// that tells an early end once per period, re-armed by a refill or a new period, kept in a
// preferences file that is read back with a JSON parser and survives a restart.
#include "service/Json.h"
#include "session/Forecast.h"
#include "session/Preferences.h"
#include "tests/support/Files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <limits>

using API::Entry;

namespace {

constexpr qint64 unit = 10000; // ten-thousandths of a credit
constexpr qint64 day = 86400;
const QString profile = QStringLiteral("0123456789abcdef01234567");

// 2026-03-10 06:00 UTC: 14:00 in Shanghai, 02:00 in New York (summer time from the 8th), and
// still 23:00 of the 9th in Los Angeles.
const qint64 now = QDateTime(QDate(2026, 3, 10), QTime(6, 0), QTimeZone::utc()).toSecsSinceEpoch();

// A spend of `credits` at noon of the day `back` days before today in `zone`, today being the day
// of `at`.
Entry spend(qint64 credits, int back, const QTimeZone &zone, qint64 at = now)
{
    const QDate today = QDateTime::fromSecsSinceEpoch(at, zone).date();
    return {QStringLiteral("模型调用"), QStringLiteral("gpt-6.3-astra"),
            QDateTime(today.addDays(-back), QTime(12, 0), zone).toSecsSinceEpoch(),
            -credits * unit};
}
// Credits coming in, `back` days before today.
Entry refill(qint64 credits, int back, const QTimeZone &zone, qint64 at = now)
{
    Entry e = spend(-credits, back, zone, at);
    e.kind = QStringLiteral("充值");
    e.model.clear();
    return e;
}

// The ledger as it is kept: oldest first.
std::vector<Entry> ledger(std::vector<Entry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.ts < b.ts; });
    return entries;
}

// A ledger that reaches back beyond the week: a refill a month ago, then `entries`.
std::vector<Entry> known(std::vector<Entry> entries, const QTimeZone &zone, qint64 at = now)
{
    entries.push_back(refill(1000, 30, zone, at));
    return ledger(std::move(entries));
}

Json record(qint64 credit, qint64 total, qint64 ends)
{
    return Json(QJsonObject{{"credit", credit}, {"total", total}, {"ends", ends}});
}

} // namespace

class TestForecast : public QObject
{
    Q_OBJECT

private slots:
    void outlook_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<std::vector<Entry>>("entries");
        QTest::addColumn<qint64>("credit"); // ten-thousandths
        QTest::addColumn<qint64>("ends");   // seconds; 0: no end
        QTest::addColumn<qint64>("at");     // the clock
        QTest::addColumn<QString>("line");  // empty: no forecast
        QTest::addColumn<qint64>("daily");  // the average of a day, where there is a forecast

        const QTimeZone sh("Asia/Shanghai");
        const QByteArray shanghai = "Asia/Shanghai";
        const qint64 month = now + 30 * day + day / 2;

        QTest::newRow("an empty ledger") << shanghai << std::vector<Entry>{} << 100 * unit << month
                                         << now << QString() << qint64(0);
        QTest::newRow("one day of spending")
            << shanghai << known({spend(50, 1, sh), spend(20, 1, sh)}, sh) << 100 * unit << month
            << now << QString() << qint64(0);
        QTest::newRow("one day before today and today's")
            << shanghai << known({spend(50, 1, sh), spend(20, 0, sh)}, sh) << 100 * unit << month
            << now << QString() << qint64(0);
        // 140 credits in the week: 20 a day, 100 credits for 5 days, 25.5 days before the end.
        QTest::newRow("two days, early")
            << shanghai << known({spend(70, 1, sh), spend(70, 3, sh)}, sh) << 100 * unit << month
            << now << QStringLiteral("按近 7 天用量，约可用 5 天，早于套餐到期约 25 天")
            << 20 * unit;
        QTest::newRow("today's spending is left out")
            << shanghai
            << known({spend(70, 1, sh), spend(70, 3, sh), spend(5000, 0, sh), spend(9000, -1, sh)},
                     sh)
            << 100 * unit << month << now
            << QStringLiteral("按近 7 天用量，约可用 5 天，早于套餐到期约 25 天") << 20 * unit;
        QTest::newRow("spending before the week is left out")
            << shanghai << known({spend(70, 1, sh), spend(70, 7, sh), spend(9000, 8, sh)}, sh)
            << 100 * unit << month << now
            << QStringLiteral("按近 7 天用量，约可用 5 天，早于套餐到期约 25 天") << 20 * unit;
        // Six quiet days of 10 and one of 640: 700 in the week, 100 a day, 1000 for 10 days.
        QTest::newRow("a spike") << shanghai
                                 << known({spend(10, 1, sh), spend(10, 2, sh), spend(10, 3, sh),
                                           spend(640, 4, sh), spend(10, 5, sh), spend(10, 6, sh),
                                           spend(10, 7, sh)},
                                          sh)
                                 << 1000 * unit << qint64(0) << now
                                 << QStringLiteral("按近 7 天用量，约可用 10 天") << 100 * unit;
        // Credits coming in are no spending: 70 in the week, 10 a day, 600 for 60 days, beyond
        // the period's end.
        QTest::newRow("a refill mid-week")
            << shanghai << known({spend(35, 6, sh), refill(500, 4, sh), spend(35, 2, sh)}, sh)
            << 600 * unit << month << now << QStringLiteral("按近 7 天用量，约可用 60 天")
            << 10 * unit;
        QTest::newRow("only refills")
            << shanghai << known({refill(35, 6, sh), refill(500, 4, sh)}, sh) << 600 * unit << month
            << now << QString() << qint64(0);
        // 10 a day, 5 credits left: half a day, against an end in 30 hours (not a whole day
        // later) and in 40 hours (a day later).
        const std::vector<Entry> week =
            known({spend(10, 1, sh), spend(10, 2, sh), spend(10, 3, sh), spend(10, 4, sh),
                   spend(10, 5, sh), spend(10, 6, sh), spend(10, 7, sh)},
                  sh);
        QTest::newRow("a period ending tomorrow, the credit lasting nearly as long")
            << shanghai << week << 5 * unit << now + 30 * 3600 << now
            << QStringLiteral("按近 7 天用量，约可用不足 1 天") << 10 * unit;
        QTest::newRow("a period ending tomorrow, the credit out a day before")
            << shanghai << week << 5 * unit << now + 40 * 3600 << now
            << QStringLiteral("按近 7 天用量，约可用不足 1 天，早于套餐到期约 1 天") << 10 * unit;
        QTest::newRow("a period ending tomorrow, the credit outlasting it")
            << shanghai << week << 50 * unit << now + 30 * 3600 << now
            << QStringLiteral("按近 7 天用量，约可用 5 天") << 10 * unit;
        QTest::newRow("a period that has ended")
            << shanghai << week << 5 * unit << now - 3600 << now
            << QStringLiteral("按近 7 天用量，约可用不足 1 天") << 10 * unit;
        QTest::newRow("no credit left")
            << shanghai << week << qint64(0) << month << now << QString() << qint64(0);
        QTest::newRow("a negative credit")
            << shanghai << week << -5 * unit << month << now << QString() << qint64(0);
        // Its first day is known only from its first entry on: the two whole days after it are
        // the average's, 10 a day.
        QTest::newRow("a ledger that begins mid-week")
            << shanghai
            << ledger({spend(500, 3, sh), spend(10, 3, sh), spend(10, 2, sh), spend(10, 1, sh)})
            << 100 * unit << qint64(0) << now << QStringLiteral("按近 7 天用量，约可用 10 天")
            << 10 * unit;
        QTest::newRow("a ledger that begins yesterday")
            << shanghai << ledger({spend(10, 1, sh), spend(10, 1, sh)}) << 100 * unit << qint64(0)
            << now << QString() << qint64(0);

        // The same instants on other days in other zones: 50 credits at 20:00 UTC of the 9th
        // (the 10th, today, in Shanghai; the 9th in UTC and New York; today, the 9th, in Los
        // Angeles), and 20 at noon UTC of the 8th and of the 7th.
        const auto utc = [](int d, int h) {
            return QDateTime(QDate(2026, 3, d), QTime(h, 0), QTimeZone::utc()).toSecsSinceEpoch();
        };
        const std::vector<Entry> instants = ledger({
            {"充值", "", utc(1, 0) - 30 * day, 1000 * unit},
            {"模型调用", "luna-mini", utc(7, 12), -20 * unit},
            {"模型调用", "luna-mini", utc(8, 12), -20 * unit},
            {"模型调用", "luna-mini", utc(9, 20), -50 * unit},
        });
        // 40 in the week: 100 × 7 / 40 = 17.5 days; 90: 100 × 7 / 90 = 7.8 days.
        QTest::newRow("Asia/Shanghai")
            << shanghai << instants << 100 * unit << qint64(0) << now
            << QStringLiteral("按近 7 天用量，约可用 17 天") << 40 * unit / 7;
        QTest::newRow("UTC") << QByteArray("UTC") << instants << 100 * unit << qint64(0) << now
                             << QStringLiteral("按近 7 天用量，约可用 7 天") << 90 * unit / 7;
        QTest::newRow("America/New_York")
            << QByteArray("America/New_York") << instants << 100 * unit << qint64(0) << now
            << QStringLiteral("按近 7 天用量，约可用 7 天") << 90 * unit / 7;
        QTest::newRow("America/Los_Angeles")
            << QByteArray("America/Los_Angeles") << instants << 100 * unit << qint64(0) << now
            << QStringLiteral("按近 7 天用量，约可用 17 天") << 40 * unit / 7;

        // 10 on each of the four days before the true today; the clock set back two days sees two
        // of them in its week and the other two as today's and tomorrow's.
        const std::vector<Entry> four =
            known({spend(10, 1, sh), spend(10, 2, sh), spend(10, 3, sh), spend(10, 4, sh)}, sh);
        QTest::newRow("a clock moved back two days")
            << shanghai << four << 100 * unit << now + 20 * day << now - 2 * day
            << QStringLiteral("按近 7 天用量，约可用 35 天") << 20 * unit / 7;
        QTest::newRow("a clock moved back before the ledger")
            << shanghai << four << 100 * unit << now + 20 * day << now - 40 * day << QString()
            << qint64(0);

        // The longest lines: beyond the scale both ways, and just inside it.
        QTest::newRow("beyond 999 days")
            << shanghai << known({spend(1, 1, sh), spend(1, 2, sh)}, sh)
            << std::numeric_limits<qint64>::max() << std::numeric_limits<qint64>::max() << now
            << QStringLiteral("按近 7 天用量，可用 999 天以上，早于套餐到期 999 天以上")
            << 2 * unit / 7;
        // 2 credits a week: 7 days for each 2 credits; 285 credits last 997.5 days, and the end
        // 1996 days away comes 998 days later.
        QTest::newRow("999 days and less")
            << shanghai << known({spend(1, 1, sh), spend(1, 2, sh)}, sh) << 285 * unit
            << now + 1996 * day << now
            << QStringLiteral("按近 7 天用量，约可用 997 天，早于套餐到期约 998 天")
            << 2 * unit / 7;
    }
    void outlook()
    {
        QFETCH(QByteArray, zone);
        QFETCH(std::vector<Entry>, entries);
        QFETCH(qint64, credit);
        QFETCH(qint64, ends);
        QFETCH(qint64, at);
        QFETCH(QString, line);
        QFETCH(qint64, daily);
        const QTimeZone tz(zone);
        QVERIFY(tz.isValid());
        const std::optional<Forecast::Outlook> outlook =
            Forecast::of(entries, credit, ends, at, tz);
        QCOMPARE(Forecast::line(outlook), line);
        QCOMPARE(outlook.has_value(), !line.isEmpty());
        if (outlook) QCOMPARE(qint64(outlook->daily), daily);
        // The record's members say the same.
        QCOMPARE(Forecast::line(Forecast::of(entries, record(credit, credit, ends), at, tz)), line);
    }

    // The notification's texts: the early days in the summary, the figures in the body.
    void texts()
    {
        const Forecast::Outlook outlook{5, 25, 20 * unit};
        const qint64 ends = now + 30 * day;
        const auto [summary, body] =
            Forecast::texts(outlook, record(100 * unit, 1000 * unit, ends));
        QCOMPARE(summary, QStringLiteral("按当前用量，积分将在套餐到期前约 25 天用完"));
        QVERIFY2(
            body.startsWith(QStringLiteral("剩余 100 积分，近 7 天平均每天用 20 积分，约可用 5 天；"
                                           "本期将于 ")),
            qPrintable(body));
        QVERIFY(body.endsWith(QStringLiteral(" 到期。")));
        const Forecast::Outlook far{Forecast::most + 1, Forecast::most + 1, 1};
        QCOMPARE(Forecast::texts(far, record(unit, unit, ends)).first,
                 QStringLiteral("按当前用量，积分将在套餐到期前 999 天以上用完"));
    }

    // Once per period and profile, a refill or a new period arms it again, and a restart (a new
    // reader of the same file) tells nothing twice; the file holds the periods exactly.
    void oncePerPeriod()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Lumora/preferences.json"));
        const Forecast::Outlook early{5, 25, 20 * unit};
        const Forecast::Outlook late{60, std::nullopt, 10 * unit};
        const qint64 ends = now + 30 * day;
        const qint64 total = 9'007'199'254'740'993; // beyond a double's whole numbers

        Forecast::Told told(path);
        QVERIFY(!told.take(profile, record(100 * unit, total, ends), late));
        QVERIFY(!told.take(profile, record(100 * unit, total, ends), std::nullopt));
        QVERIFY(!QFile::exists(path));
        QVERIFY(told.take(profile, record(100 * unit, total, ends), early));
        QVERIFY(told.written());
        // The same period, with less credit each time.
        QVERIFY(!told.take(profile, record(90 * unit, total, ends), early));
        QVERIFY(!told.take(profile, record(80 * unit, total, ends), Forecast::Outlook{4, 26, 0}));

        // A restart reads the file.
        Forecast::Told again(path);
        QVERIFY(!again.take(profile, record(70 * unit, total, ends), early));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject period = QJsonDocument::fromJson(file.readAll())
                                       .object()
                                       .value("forecastTold")
                                       .toObject()
                                       .value(profile)
                                       .toObject();
        QCOMPARE(period.value("ends").toInteger(), ends);
        QCOMPARE(period.value("total").toInteger(), total);
        QCOMPARE(QFileInfo(path).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());

        // Another profile has periods of its own.
        const QString other = QStringLiteral("fedcba9876543210fedcba98");
        QVERIFY(again.take(other, record(70 * unit, total, ends), early));
        QVERIFY(!again.take(profile, record(70 * unit, total, ends), early));
        // A refill raises the total: told again, once.
        QVERIFY(again.take(profile, record(170 * unit, total + 100 * unit, ends), early));
        QVERIFY(!again.take(profile, record(160 * unit, total + 100 * unit, ends), early));
        // A new period (or a longer one): told again, once.
        QVERIFY(again.take(profile, record(160 * unit, total + 100 * unit, ends + 7 * day), early));
        QVERIFY(!Forecast::Told(path).take(
            profile, record(150 * unit, total + 100 * unit, ends + 7 * day), early));
        // A malformed profile id is never kept.
        QVERIFY(!Preferences(path).setForewarned(QStringLiteral("../x"), ends, total));
        QVERIFY(!Preferences(path).forewarned(QStringLiteral("../x")));
    }

    // A preferences file that is not a JSON object is left as it is: the period told holds for
    // the rest of the run, and is not told again in it.
    void fileNotOurs()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("preferences.json"));
        const QByteArray typo = "{\"notifications\": false,,}\n";
        QVERIFY(writeFile(path, typo));
        const Forecast::Outlook early{5, 25, 20 * unit};
        Forecast::Told told(path);
        QVERIFY(told.take(profile, record(100 * unit, 1000 * unit, now + 30 * day), early));
        QCOMPARE(told.written().code, Preferences::notObject);
        QVERIFY(!Forecast::Told(path).take(profile, record(90 * unit, 1000 * unit, now + 30 * day),
                                           early));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), typo);
    }
};

QTEST_GUILESS_MAIN(TestForecast)
#include "test_forecast.moc"
