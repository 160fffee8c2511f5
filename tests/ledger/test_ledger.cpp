// The account's ledger against the development relay: the account records a sign-in, refresh,
// poll, redeem and paid status bring, scripted on the relay, give exactly the ledger expected on
// disk (read back with a JSON parser, line by line), also when the relay reorders, amends or
// drops records; 100,000 records cost a poll work in proportion to them; it survives sign-out, a
// restart and a clock set wrong; a later version's file and damaged lines are read around; a
// file that is not a ledger is set aside, a fresh one started and the user told. Then what the
// ledger adds up to: the days and models of the history page's chart across day boundaries and
// time zones, today's spend, sums at the ends of the 64-bit range, and the CSV export read back
// with Python's csv module and opened in LibreOffice.
#include "service/Gateway.h"
#include "session/Formats.h"
#include "session/Ledger.h"
#include "session/Session.h"
#include "session/Texts.h"
#include "session/Usage.h"
#include "tests/support/Drive.h"
#include "tests/support/Files.h"
#include "tests/support/Relay.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>

using API::Entry;
using Entries = QList<Entry>;

namespace {

const qint64 now = QDateTime::currentSecsSinceEpoch();

// Entries a few minutes old, as the relay lists them; `x` and `y` for the window that slides.
const Entry a{QStringLiteral("模型调用"), QStringLiteral("gpt-6.3-astra"), now - 900, -1200};
const Entry b{QStringLiteral("兑换码"), QString(), now - 800, 1000000};
const Entry c{QStringLiteral("模型调用"), QStringLiteral("luna-mini"), now - 700, -88};
const Entry d{QStringLiteral("模型调用"), QStringLiteral("gpt-6.2-sol"), now - 600, -4321};
const Entry x{QStringLiteral("模型调用"), QStringLiteral("gpt-6.3-astra"), now - 500, -100};
const Entry y{QStringLiteral("模型调用"), QStringLiteral("gpt-6.3-astra"), now - 400, -100};
// Two of one second, e.g. requests that ended together; `e` and its delta as the relay amends
// it when the held request settles.
const Entry s1{QStringLiteral("模型调用"), QStringLiteral("luna-mini"), now - 300, -40};
const Entry s2{QStringLiteral("模型调用"), QStringLiteral("gpt-6.2-sol"), now - 300, -70};
const Entry e{QStringLiteral("模型调用"), QStringLiteral("gpt-6.3-astra"), now - 200, -100};
const Entry amended{QStringLiteral("模型调用"), QStringLiteral("gpt-6.3-astra"), now - 200, -2600};
const Entry d2{QStringLiteral("模型调用"), QStringLiteral("gpt-6.2-sol"), now - 600, -5000};
// Beyond the bound of 400 days.
const Entry old{QStringLiteral("模型调用"), QStringLiteral("gpt-6.3-astra"), now - 401 * 86400, -5};

QJsonArray listOf(const Entries &entries)
{
    QJsonArray list;
    for (const Entry &e : entries)
        list.append(
            QJsonObject{{"kind", e.kind}, {"model", e.model}, {"ts", e.ts}, {"delta", e.delta}});
    return list;
}

// One line of a ledger file.
QByteArray lineOf(const Entry &e)
{
    return QJsonDocument(
               QJsonObject{{"kind", e.kind}, {"model", e.model}, {"ts", e.ts}, {"delta", e.delta}})
        .toJson(QJsonDocument::Compact);
}

// A ledger file of `profile` as this version writes it.
QByteArray fileOf(const QString &profile, const Entries &entries)
{
    QByteArray bytes = "{\"ledger\":1,\"profile\":\"" + profile.toUtf8() + "\"}\n";
    for (const Entry &e : entries)
        bytes += lineOf(e) + '\n';
    return bytes;
}

// The ledger file as it is on disk: its first line, and one entry per further line.
struct OnDisk
{
    QJsonObject head;
    Entries entries;
    bool whole = false; // every line a JSON object, the last one ended
};

OnDisk onDisk(const QString &path)
{
    OnDisk out;
    const QByteArray bytes = readFile(path);
    if (bytes.isEmpty() || !bytes.endsWith('\n')) return out;
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(lines[i], &error).object();
        if (error.error != QJsonParseError::NoError) return out;
        if (i == 0) {
            out.head = o;
            continue;
        }
        // A later version's lines of another kind are not entries.
        if (!o.contains("ts")) continue;
        out.entries.append({o.value("kind").toString(), o.value("model").toString(),
                            o.value("ts").toInteger(), o.value("delta").toInteger()});
    }
    out.whole = true;
    return out;
}

} // namespace

namespace QTest {
template <> char *toString(const Entry &e)
{
    return qstrdup(QStringLiteral("{%1, %2, %3, %4}")
                       .arg(e.kind, e.model)
                       .arg(e.ts)
                       .arg(e.delta)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestLedger : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir scratch{QDir::currentPath() + QStringLiteral("/scratch-XXXXXX")};
    Relay relay;
    int folders = 0;

    // The profile id of demo on this relay, from a sign-in of its own (which writes demo's
    // ledger); empty when the sign-in failed.
    QString demoProfile()
    {
        Session s(relay.base());
        if (!signInAs(s, QStringLiteral("demo"), QStringLiteral("demo1234"))) return {};
        return s.profile();
    }

    // A data folder of its own for each case: its ledgers start empty.
    QString freshData()
    {
        QString data = scratch.filePath(QStringLiteral("data%1").arg(++folders));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        return data;
    }
    static QString ledgerFile(const Session &s) { return Ledger::folder() + u'/' + s.profile(); }
    void history(const Entries &newestFirst)
    {
        relay.patchAccount(QStringLiteral("demo"), {{"history", listOf(newestFirst)}});
    }
    static void refresh(Session &s)
    {
        QVERIFY(s.task([&s] { return s.refresh(); }));
        QTRY_VERIFY(!s.busy());
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
    }

private slots:
    void initTestCase() { QVERIFY(scratch.isValid()); }
    void init() { relay.reset(); }

    // Each row: the relay's lists (newest first) one account record after the other, the first
    // at sign-in, and the ledger (oldest first) expected on disk after each.
    void sequence_data()
    {
        QTest::addColumn<QList<Entries>>("lists");
        QTest::addColumn<QList<Entries>>("ledgers");
        QTest::newRow("repeats, two equal records, a record leaving the list")
            << QList<Entries>{{b, a}, {b, a}, {c, b, a}, {c, c, b, a}, {d, c, c, b}, {d, c, c, b}}
            << QList<Entries>{{a, b},       {a, b},          {a, b, c},
                              {a, b, c, c}, {a, b, c, c, d}, {a, b, c, c, d}};
        QTest::newRow("equal records of one second stay as many as the relay shows")
            << QList<Entries>{{x, x}, {x, y, x}, {x, y, x}}
            << QList<Entries>{{x, x}, {x, x, y}, {x, x, y}};
        QTest::newRow("same-second records reordered")
            << QList<Entries>{{s2, s1, a}, {s1, s2, a}, {s2, s1, a}}
            << QList<Entries>{{a, s1, s2}, {a, s2, s1}, {a, s1, s2}};
        QTest::newRow("the newest record's delta amended")
            << QList<Entries>{{e, b, a}, {amended, b, a}, {amended, b, a}}
            << QList<Entries>{{a, b, e}, {a, b, amended}, {a, b, amended}};
        QTest::newRow("a record dropping out of the middle of the list")
            << QList<Entries>{{c, b, a}, {c, a}} << QList<Entries>{{a, b, c}, {a, c}};
        QTest::newRow("a list that shrinks, then its newest amended")
            << QList<Entries>{{d, c, b, a}, {d, c}, {d}, {d2}}
            << QList<Entries>{{a, b, c, d}, {a, b, c, d}, {a, b, c, d}, {a, b, c, d2}};
        QTest::newRow("equal records of the oldest second cut by the relay's window")
            << QList<Entries>{{c, b, b}, {d, c, b}, {d, c, b}}
            << QList<Entries>{{b, b, c}, {b, b, c, d}, {b, b, c, d}};
        QTest::newRow("no overlap: everything is new")
            << QList<Entries>{{b, a}, {d, c}} << QList<Entries>{{a, b}, {a, b, c, d}};
        QTest::newRow("an empty list adds nothing and keeps everything")
            << QList<Entries>{{b, a}, {}, {b, a}} << QList<Entries>{{a, b}, {a, b}, {a, b}};
        QTest::newRow("entries beyond 400 days are not kept, nor counted again")
            << QList<Entries>{{a, old}, {a, old}, {b, a, old}} << QList<Entries>{{a}, {a}, {a, b}};
    }
    void sequence()
    {
        QFETCH(QList<Entries>, lists);
        QFETCH(QList<Entries>, ledgers);
        freshData();
        Session s(relay.base());
        history(lists.first());
        QVERIFY(signInAs(s, QStringLiteral("demo"), QStringLiteral("demo1234")));
        const QString file = ledgerFile(s);
        for (qsizetype i = 0; i < lists.size(); ++i) {
            if (i > 0) {
                history(lists[i]);
                refresh(s);
            }
            const OnDisk disk = onDisk(file);
            QVERIFY2(disk.whole, qPrintable(QStringLiteral("after list %1").arg(i)));
            QCOMPARE(disk.head, (QJsonObject{{"ledger", 1}, {"profile", s.profile()}}));
            QCOMPARE(disk.entries, ledgers[i]);
            QCOMPARE(Entries(s.ledger().entries().begin(), s.ledger().entries().end()), ledgers[i]);
        }
        // Readable by the user only, and nothing of the sign-in in it.
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QVERIFY(!readFile(file).contains("demo1234"));
        QVERIFY(!readFile(file).contains(s.api().access.toUtf8()));
    }

    // Every record that carries the relay's latest list feeds the ledger: sign-in, redeem, a paid
    // status seen by the payment watcher, and the credit poll.
    void everyRecord()
    {
        freshData();
        Session s(relay.base(),
                  Durations{std::chrono::milliseconds(200), std::chrono::milliseconds(100),
                            std::chrono::milliseconds(60000), 3});
        s.payment().opener = [](const QUrl &) { return true; };
        QVERIFY(signInAs(s, QStringLiteral("demo"), QStringLiteral("demo1234")));
        // The seeded five.
        QCOMPARE(onDisk(ledgerFile(s)).entries.size(), qsizetype(5));

        s.walletForm().setCode(QStringLiteral("LUMORA-TRY-100"));
        s.walletForm().redeem();
        QTRY_VERIFY(!s.busy());
        OnDisk disk = onDisk(ledgerFile(s));
        QCOMPARE(disk.entries.size(), qsizetype(6));
        QCOMPARE(disk.entries.last().kind, QStringLiteral("兑换码"));
        QCOMPARE(disk.entries.last().delta, qint64(1000000));

        s.payment().recharge(Json(QJsonObject{{"id", "basic"}}));
        QTRY_VERIFY(s.payment().paying());
        QTRY_VERIFY(!s.busy());
        const QString id = s.payment().payURL().section(u'/', -1);
        relay.pay(id);
        QTRY_VERIFY(!s.payment().paying());
        disk = onDisk(ledgerFile(s));
        QCOMPARE(disk.entries.size(), qsizetype(7));
        QCOMPARE(disk.entries.last().kind, QStringLiteral("充值"));
        QCOMPARE(disk.entries.last().delta, qint64(3000000));

        // A model request the relay booked meanwhile, in front of its list.
        QJsonArray list = relay.control("account", {{"name", "demo"}, {"members", QJsonObject{}}})
                              .value("history")
                              .toArray();
        list.prepend(listOf({d}).first());
        relay.patchAccount(QStringLiteral("demo"), {{"history", list}});
        QTRY_COMPARE(onDisk(ledgerFile(s)).entries.size(), qsizetype(8));
        QCOMPARE(onDisk(ledgerFile(s)).entries.count(d), qsizetype(1));
    }

    // The ledger outlives sign-out and the program: a new session reads it back and goes on
    // from its newest entries.
    void restart()
    {
        freshData();
        history({c, b, a});
        QString file;
        {
            Session s(relay.base());
            QVERIFY(signInAs(s, QStringLiteral("demo"), QStringLiteral("demo1234")));
            file = ledgerFile(s);
            s.signOut();
            QTRY_VERIFY(!s.isSigned());
        }
        QCOMPARE(onDisk(file).entries, (Entries{a, b, c}));

        history({d, c, b});
        Session again(relay.base());
        QVERIFY(signInAs(again, QStringLiteral("demo"), QStringLiteral("demo1234")));
        QCOMPARE(ledgerFile(again), file);
        QCOMPARE(onDisk(file).entries, (Entries{a, b, c, d}));
    }

    // A file that is not this profile's ledger at all is set aside under another name with its
    // bytes unchanged, a fresh ledger takes its place, and the user is told once.
    void setAside_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // "<profile>" stands for the profile id
        QTest::addColumn<bool>("folder");      // a folder stands where the file should
        QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n\x1a\n garbage\n") << false;
        QTest::newRow("another profile's")
            << QByteArray("{\"ledger\":1,\"profile\":\"0123456789abcdef01234567\"}\n") << false;
        QTest::newRow("an older version than any")
            << QByteArray("{\"ledger\":0,\"profile\":\"<profile>\"}\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("a folder in its place") << QByteArray() << true;
    }
    void setAside()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, folder);
        freshData();
        history({b, a});
        const QString profile = demoProfile();
        QVERIFY(!profile.isEmpty());
        const QString file = Ledger::folder() + u'/' + profile;
        // What the sign-in above wrote is replaced by the case's file.
        bytes.replace("<profile>", profile.toUtf8());
        QVERIFY(QFile::remove(file));
        if (folder)
            QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));
        else
            QVERIFY(writeFile(file, bytes, false));

        Session s(relay.base());
        QVERIFY(signInAs(s, QStringLiteral("demo"), QStringLiteral("demo1234")));
        const QStringList beside =
            QDir(Ledger::folder()).entryList({profile + QStringLiteral(".unreadable-*")});
        QCOMPARE(beside.size(), qsizetype(1));
        const QString kept = Ledger::folder() + u'/' + beside.first();
        if (folder)
            QVERIFY(QFileInfo::exists(kept + QStringLiteral("/inside")));
        else
            QCOMPARE(readFile(kept), bytes);
        // The fresh ledger holds the relay's list.
        QCOMPARE(onDisk(file).entries, (Entries{a, b}));
        // Named as the user finds it: under the home folder from "~".
        QString named = kept;
        if (named.startsWith(QDir::homePath() + u'/'))
            named = QStringLiteral("~") + named.mid(QDir::homePath().size());
        QCOMPARE(s.notice(), Texts::Session::ledgerAside + named + Texts::Session::ledgerAsideEnd);
        // Once: the next record finds the fresh ledger.
        refresh(s);
        QCOMPARE(s.notice(), QString());
        QCOMPARE(
            QDir(Ledger::folder()).entryList({profile + QStringLiteral(".unreadable-*")}).size(),
            qsizetype(1));
    }

    // The chart's days and the totals by model. The entries sit around midnight of
    // 2026-03-10 in Shanghai (UTC+8), which is 16:00 UTC of the day before: a day of one zone
    // is split between two days of another.
    void sums_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QList<Usage::Day>>("lastDays"); // the newest three of the 30
        QTest::addColumn<std::vector<Usage::Model>>("models");
        QTest::addColumn<Usage::Sum>("today");
        const QDate d10(2026, 3, 10), d9(2026, 3, 9), d8(2026, 3, 8);
        // The same in every zone: the totals by model do not depend on where a day ends.
        const std::vector<Usage::Model> models{{"gpt-6.3-astra", 4000, 4000},
                                               {"luna-mini", 200, 200},
                                               {"", 100, 100},
                                               {"gpt-6.2-sol", 0, 50}};
        QTest::newRow("Asia/Shanghai")
            << QByteArray("Asia/Shanghai")
            << QList<Usage::Day>{{d8, 0, 0}, {d9, 300, 1000000}, {d10, 4000, 0}} << models
            << Usage::Sum(4000);
        QTest::newRow("UTC") << QByteArray("UTC")
                             << QList<Usage::Day>{{d8, 0, 0}, {d9, 4300, 1000000}, {d10, 0, 0}}
                             << models << Usage::Sum(0);
        QTest::newRow("America/New_York (summer time from 2026-03-08)")
            << QByteArray("America/New_York")
            << QList<Usage::Day>{{d8, 0, 0}, {d9, 4300, 1000000}, {d10, 0, 0}} << models
            << Usage::Sum(0);
    }
    void sums()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QList<Usage::Day>, lastDays);
        QFETCH(std::vector<Usage::Model>, models);
        QFETCH(Usage::Sum, today);
        const QTimeZone tz(zone);
        QVERIFY(tz.isValid());
        // 2026-03-09 16:00 UTC = 2026-03-10 00:00 in Shanghai.
        const qint64 midnight =
            QDateTime(QDate(2026, 3, 9), QTime(16, 0), Qt::UTC).toSecsSinceEpoch();
        const std::vector<Entry> entries{
            {"模型调用", "gpt-6.2-sol", midnight - 20 * 86400, -50}, // 20 days before: month only
            {"模型调用", "gpt-6.2-sol", midnight - 40 * 86400, -70}, // beyond the chart
            {"充值", "", midnight - 3600, 1000000},
            {"模型调用", "luna-mini", midnight - 60, -200},
            {"调整", "", midnight - 1, -100},
            {"模型调用", "gpt-6.3-astra", midnight, -1000},
            {"模型调用", "gpt-6.3-astra", midnight + 3600, -3000},
        };
        // "Now" is 2026-03-10 06:00 UTC: the 10th in all three zones.
        const qint64 at = midnight + 14 * 3600;
        const std::vector<Usage::Day> days = Usage::days(entries, at, tz);
        QCOMPARE(days.size(), size_t(30));
        QCOMPARE(days.front().date, QDate(2026, 2, 9));
        QCOMPARE(QList<Usage::Day>(days.end() - 3, days.end()), lastDays);
        // The day 20 days back holds its one entry; the 40-day one is on no bar.
        Usage::Sum spent = 0;
        for (const Usage::Day &day : days)
            spent += day.spent;
        QVERIFY(spent == 4350);
        QCOMPARE(Usage::models(entries, at, tz), models);
        QVERIFY(Usage::today(entries, at, tz) == today);
    }

    // When the chart and the tray's line of today move on to the next day: the zone's next
    // midnight, a second beyond it, also on a day of 23 hours.
    void nextDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<qint64>("wait");
        QTest::newRow("Shanghai, 23:00")
            << QByteArray("Asia/Shanghai") << QDateTime(QDate(2026, 3, 9), QTime(15, 0), Qt::UTC)
            << qint64(3601000);
        QTest::newRow("New York, the day summer time starts")
            << QByteArray("America/New_York") << QDateTime(QDate(2026, 3, 8), QTime(5, 0), Qt::UTC)
            << qint64(23 * 3600000 + 1000);
    }
    void nextDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, at);
        QFETCH(qint64, wait);
        QCOMPARE(Usage::untilNextDay(at.toMSecsSinceEpoch(), QTimeZone(zone)), wait);
    }

    // The CSV, read back by Python's csv module, is the ledger: every field as it is, hostile
    // kinds and model names included, those a spreadsheet would evaluate behind an apostrophe.
    void csv()
    {
        const std::vector<Entry> entries{
            {"模型调用", "gpt-6.3-astra", 1767625380, -12345},
            {"兑换码", "", 1767625440, 1000000},
            {"a, \"quoted\" kind", "model,with \"quotes\"", 1767625500, -1},
            {"two\nlines\r\nand more", "=SUM(A1:A2)", 1767625560, 0},
            {"+1 kind", " spaced ", 1767625620, -123456789012345},
        };
        const QHash<QString, QString> names{{"gpt-6.3-astra", "GPT-6.3 Astra"},
                                            {"model,with \"quotes\"", "Name, \"hostile\"\nline"}};
        const QTimeZone zone("Asia/Shanghai");
        const QString file = scratch.filePath("export.csv");
        QVERIFY(writeFile(file, Usage::csv(entries, names, zone), false));

        const QJsonArray rows = csvRows(file);
        QVERIFY2(!rows.isEmpty(), "Python's csv module did not read the file");
        QCOMPARE(rows.size(), qsizetype(entries.size()) + 1);
        QCOMPARE(rows[0].toArray().toVariantList(),
                 (QVariantList{"时间", "类型", "模型", "模型名称", "积分变动"}));
        const QStringList deltas{"-1.2345", "100.0000", "-0.0001", "0.0000", "-12345678901.2345"};
        for (qsizetype i = 0; i < qsizetype(entries.size()); ++i) {
            const Entry &e = entries[size_t(i)];
            const QJsonArray row = rows[i + 1].toArray();
            QCOMPARE(row.size(), qsizetype(5));
            const QDateTime time = QDateTime::fromString(row[0].toString(), Qt::ISODate);
            QCOMPARE(time.toSecsSinceEpoch(), e.ts);
            QCOMPARE(time.offsetFromUtc(), 8 * 3600);
            QVERIFY2(row[0].toString().endsWith("+08:00"), qPrintable(row[0].toString()));
            auto text = [](const QString &cell) {
                return QStringLiteral("=+-@\t\r").contains(cell.left(1)) && !cell.isEmpty()
                           ? u'\'' + cell
                           : cell;
            };
            QCOMPARE(row[1].toString(), text(e.kind));
            QCOMPARE(row[2].toString(), text(e.model));
            QCOMPARE(row[3].toString(), text(names.value(e.model)));
            QCOMPARE(row[4].toString(), deltas[i]);
        }
        // The offset is the one of each instant: New York's changes within the year.
        const QByteArray york = Usage::csv({{"k", "", 1767625380, 1}, {"k", "", 1783000000, 1}}, {},
                                           QTimeZone("America/New_York"));
        QVERIFY(york.contains("2026-01-05T10:03:00-05:00,k,,,0.0001\r\n"));
        QVERIFY(york.contains("-04:00,k,,,0.0001\r\n"));
    }
    // 100,000 records, then the same list with one record changed in the middle: the ledger is
    // the relay's list again, and the work of each poll grows with the list, not its square
    // (the rule that searched for the longest overlap compared about 5·10^9 entries here).
    void many()
    {
        constexpr qsizetype n = 100000;
        QTemporaryDir folder(scratch.filePath(QStringLiteral("many-XXXXXX")));
        Ledger ledger(folder.path());
        ledger.open(QStringLiteral("0123456789abcdef01234567"), now);
        Entries list; // newest first, four records a second, all alike but for their time
        for (qsizetype i = 0; i < n; ++i)
            list.append(
                {QStringLiteral("模型调用"), QStringLiteral("luna-mini"), now - i / 4, -10});
        QVERIFY(ledger.take(list, now));
        QCOMPARE(ledger.entries().size(), size_t(n));
        QVERIFY2(ledger.work() <= 8 * n, qPrintable(QString::number(ledger.work())));

        list[n / 2].delta = -11;
        QVERIFY(ledger.take(list, now));
        QCOMPARE(ledger.entries().size(), size_t(n));
        QVERIFY2(ledger.work() <= 8 * n, qPrintable(QString::number(ledger.work())));
        QCOMPARE(std::count_if(ledger.entries().begin(), ledger.entries().end(),
                               [](const Entry &e) { return e.delta == -11; }),
                 qsizetype(1));
        // The same list again: nothing changes, nothing is written.
        const quint64 revision = ledger.revision();
        QVERIFY(!ledger.take(list, now));
        QCOMPARE(ledger.revision(), revision);
        QVERIFY2(ledger.work() <= 8 * n, qPrintable(QString::number(ledger.work())));
        QCOMPARE(onDisk(ledger.path()).entries.size(), n);
    }

    // The bound of 400 days against a clock that is wrong. Each step is a start (the ledger
    // read anew) or a poll with the clock `days` away from the right time; the ledger holds a
    // record 450 days old, one 300 days old and two recent ones, and the relay lists the two.
    void clock_data()
    {
        QTest::addColumn<QList<bool>>("starts"); // else a poll
        QTest::addColumn<QList<qint64>>("days");
        QTest::addColumn<QList<qsizetype>>("kept"); // entries after each step
        QTest::newRow("the right clock drops the old record at a start")
            << QList<bool>{true, false} << QList<qint64>{0, 0} << QList<qsizetype>{3, 3};
        QTest::newRow("a clock 500 days ahead, then back")
            << QList<bool>{true, false, true, false, true} << QList<qint64>{500, 500, 500, 0, 0}
            << QList<qsizetype>{3, 3, 3, 3, 3};
        QTest::newRow("a clock a month behind drops nothing; the poll after it is set right "
                      "neither; the next start does")
            << QList<bool>{true, false, false, true} << QList<qint64>{-30, -30, 0, 0}
            << QList<qsizetype>{4, 4, 4, 3};
    }
    void clock()
    {
        QFETCH(QList<bool>, starts);
        QFETCH(QList<qint64>, days);
        QFETCH(QList<qsizetype>, kept);
        const QString profile = QStringLiteral("0123456789abcdef01234567");
        const Entry ancient{"模型调用", "luna-mini", now - 450 * 86400, -7};
        const Entry older{"模型调用", "luna-mini", now - 300 * 86400, -8};
        QTemporaryDir folder(scratch.filePath(QStringLiteral("clock-XXXXXX")));
        QVERIFY(
            writeFile(folder.filePath(profile), fileOf(profile, {ancient, older, x, y}), false));
        std::unique_ptr<Ledger> ledger;
        for (qsizetype i = 0; i < starts.size(); ++i) {
            const qint64 at = now + days[i] * 86400;
            if (starts[i]) {
                ledger = std::make_unique<Ledger>(folder.path());
                ledger->open(profile, at);
            }
            ledger->take({y, x}, at);
            QCOMPARE(ledger->entries().size(), size_t(kept[i]));
            QCOMPARE(onDisk(ledger->path()).entries.size(), kept[i]);
            const Entries expected =
                kept[i] == 4 ? Entries{ancient, older, x, y} : Entries{older, x, y};
            QCOMPARE(onDisk(ledger->path()).entries, expected);
        }
    }
    // A file this version cannot read in full is still read: what a later version added is
    // kept byte for byte, a line that cannot be read is skipped and kept beside the ledger, and
    // nothing is set aside. The relay then lists a and b, which the file did not hold.
    void readForward_data()
    {
        QTest::addColumn<QByteArray>("bytes");    // "<profile>" stands for the profile id
        QTest::addColumn<Entries>("read");        // the file's entries as this version reads them
        QTest::addColumn<QByteArrayList>("kept"); // lines found again, unchanged, after a write
        QTest::addColumn<QByteArray>("damaged");  // the side file, or empty for none
        const QByteArray head = "{\"ledger\":1,\"profile\":\"<profile>\"}";
        const Entry early{"模型调用", "luna-mini", now - 5000, -30};
        const Entry earlier{"兑换码", "", now - 6000, 20000};
        const QByteArray extra =
            "{\"kind\":\"模型调用\",\"model\":\"luna-mini\",\"ts\":" +
            QByteArray::number(now - 5000) +
            ",\"delta\":-30,\"tokens\":{\"in\":12,\"out\":[3,4]},\"note\":\"é\\u00e9\"}";
        const QByteArray later =
            "{\"ledger\":2,\"profile\":\"<profile>\",\"zone\":\"Asia/Shanghai\"}";
        const QByteArray unknown = "{\"budget\":{\"month\":5000000}}";
        QTest::newRow("a later version with members and lines of its own")
            << later + '\n' + lineOf(earlier) + '\n' + unknown + '\n' + extra + '\n'
            << Entries{earlier, early} << QByteArrayList{later, unknown, extra} << QByteArray();
        QTest::newRow("a line with members of its own")
            << head + '\n' + lineOf(earlier) + '\n' + extra + '\n'
            << Entries{earlier, early} << QByteArrayList{head, extra} << QByteArray();
        QTest::newRow("a torn last line")
            << head + '\n' + lineOf(earlier) + "\n{\"kind\":\"模型调用\",\"mo" << Entries{earlier}
            << QByteArrayList{head} << QByteArray("{\"kind\":\"模型调用\",\"mo\n");
        QTest::newRow("an entry missing a field, between two good ones")
            << head + '\n' + lineOf(earlier) + "\n{\"kind\":\"x\",\"model\":\"\",\"ts\":1}\n" +
                   lineOf(early) + '\n'
            << Entries{earlier, early} << QByteArrayList{head}
            << QByteArray("{\"kind\":\"x\",\"model\":\"\",\"ts\":1}\n");
        QTest::newRow("a line that is not JSON")
            << head + "\n\x89PNG\x1a\n" + lineOf(early) + '\n'
            << Entries{early} << QByteArrayList{head} << QByteArray("\x89PNG\x1a\n");
    }
    void readForward()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Entries, read);
        QFETCH(QByteArrayList, kept);
        QFETCH(QByteArray, damaged);
        freshData();
        history({});
        const QString profile = demoProfile();
        QVERIFY(!profile.isEmpty());
        const QString file = Ledger::folder() + u'/' + profile;
        bytes.replace("<profile>", profile.toUtf8());
        QVERIFY(writeFile(file, bytes, false));

        history({b, a});
        Session s(relay.base());
        QVERIFY(signInAs(s, QStringLiteral("demo"), QStringLiteral("demo1234")));
        QCOMPARE(s.notice(), QString());
        QVERIFY(QDir(Ledger::folder())
                    .entryList({profile + QStringLiteral(".unreadable-*")})
                    .isEmpty());
        const Entries all = read + Entries{a, b};
        QCOMPARE(Entries(s.ledger().entries().begin(), s.ledger().entries().end()), all);
        // Written with the relay's two: every line read again by a JSON parser, what it did not
        // know still there as it was.
        const QByteArray now = readFile(file);
        QList<QByteArray> lines = now.split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.size(), all.size() + 1 + (bytes.startsWith("{\"ledger\":2") ? 1 : 0));
        for (QByteArray line : kept)
            QVERIFY2(lines.contains(line.replace("<profile>", profile.toUtf8())), line.constData());
        for (const QByteArray &line : std::as_const(lines))
            QVERIFY2(QJsonDocument::fromJson(line).isObject(), line.constData());
        QCOMPARE(onDisk(file).entries, all);
        const QStringList side =
            QDir(Ledger::folder()).entryList({profile + QStringLiteral(".damaged-*")});
        if (damaged.isEmpty()) {
            QVERIFY(side.isEmpty());
        } else {
            QCOMPARE(side.size(), qsizetype(1));
            QCOMPARE(readFile(Ledger::folder() + u'/' + side.first()), damaged);
        }

        // Read again at the next start: the same, and nothing more set aside.
        s.signOut();
        QTRY_VERIFY(!s.isSigned());
        Session again(relay.base());
        QVERIFY(signInAs(again, QStringLiteral("demo"), QStringLiteral("demo1234")));
        QCOMPARE(Entries(again.ledger().entries().begin(), again.ledger().entries().end()), all);
        QCOMPARE(readFile(file), now);
        QCOMPARE(QDir(Ledger::folder()).entryList({profile + QStringLiteral(".damaged-*")}), side);
    }

    // Deltas at the ends of the 64-bit range add up to what they are: no day or model total
    // wraps, and the pages write every digit of it.
    void overflow()
    {
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        constexpr qint64 least = std::numeric_limits<qint64>::min();
        const QTimeZone zone("Asia/Shanghai");
        const qint64 at = QDateTime(QDate(2026, 3, 10), QTime(12, 0), zone).toSecsSinceEpoch();
        const std::vector<Entry> entries{
            {"模型调用", "m", at - 60, -most}, {"模型调用", "m", at - 50, -most},
            {"模型调用", "n", at - 40, least}, {"模型调用", "n", at - 30, least},
            {"模型调用", "n", at - 20, least}, {"充值", "", at - 10, most},
            {"充值", "", at - 5, most},
        };
        const Usage::Sum spent = Usage::Sum(most) * 2 + -(Usage::Sum(least) * 3);
        const std::vector<Usage::Day> days = Usage::days(entries, at, zone);
        QVERIFY(days.back().spent == spent);
        QVERIFY(days.back().gained == Usage::Sum(most) * 2);
        QVERIFY(Usage::today(entries, at, zone) == spent);
        const std::vector<Usage::Model> models = Usage::models(entries, at, zone);
        QCOMPARE(models.size(), size_t(2));
        QCOMPARE(models[0].model, QStringLiteral("n"));
        QVERIFY(models[0].month == -(Usage::Sum(least) * 3));
        QVERIFY(models[1].week == Usage::Sum(most) * 2);
        // 46116860184273879038 ten-thousandths: 4,611,686,018,427,387.9038 credits.
        const QLocale locale;
        const QString g = locale.groupSeparator();
        QCOMPARE(Usage::amount(spent), "4" + g + "611" + g + "686" + g + "018" + g + "427" + g +
                                           "387" + locale.decimalPoint() + "9038");
        QCOMPARE(Usage::amount(-Usage::Sum(most) * 2), locale.negativeSign() + "1" + g + "844" + g +
                                                           "674" + g + "407" + g + "370" + g +
                                                           "955" + locale.decimalPoint() + "1614");
        QCOMPARE(Usage::amount(Usage::Sum(most) * 3 + 3), "2" + g + "767" + g + "011" + g + "611" +
                                                              g + "056" + g + "432" +
                                                              locale.decimalPoint() + "7424");
        QCOMPARE(Usage::amount(12345), Formats::amount(12345));
        QCOMPARE(Usage::amount(least), Formats::amount(least));
    }

    // A spreadsheet opens the export as data: LibreOffice, headless, reads the CSV with its
    // default import and finds no formula, while the same cells written as they are would be
    // formulas there; the numbers stay numbers.
    void spreadsheet()
    {
        const QStringList hostile{"=3+3",
                                  "+SUM(1,2)",
                                  "-2+3",
                                  "@SUM(1)",
                                  "\t=1+1",
                                  "\r=1+1",
                                  "=HYPERLINK(\"http://127.0.0.1/?x=\"&A1,\"click\")"};
        std::vector<Entry> entries;
        QHash<QString, QString> names;
        for (qsizetype i = 0; i < hostile.size(); ++i) {
            const QString model = QStringLiteral("model-") + QString::number(i);
            entries.push_back({hostile[i], hostile[i] + model, 1767625380 + i, -12345 - i});
            names.insert(hostile[i] + model, hostile[i]);
        }
        const QTimeZone zone("Asia/Shanghai");
        const QString safe = scratch.filePath("safe.csv");
        QVERIFY(writeFile(safe, Usage::csv(entries, names, zone), false));
        // The control: the first cell as it came, the way the export wrote it before.
        const QString raw = scratch.filePath("raw.csv");
        QVERIFY(writeFile(raw, "a,b\r\n=3+3,1\r\n", false));

        const QString out = scratch.filePath("sheets");
        QProcess office;
        office.start("soffice", {"-env:UserInstallation=file://" + scratch.filePath("office"),
                                 "--headless", "--convert-to", "fods", "--outdir", out, safe, raw});
        QVERIFY2(office.waitForFinished(240000), "LibreOffice did not finish");
        QCOMPARE(office.exitCode(), 0);
        const QByteArray rawSheet = readFile(out + "/raw.fods");
        QVERIFY2(rawSheet.contains("table:formula="), "the control has no formula");
        const QByteArray sheet = readFile(out + "/safe.fods");
        QVERIFY2(sheet.contains("<table:table-cell"), "LibreOffice wrote no sheet");
        QVERIFY(!sheet.contains("table:formula="));
        QVERIFY(!sheet.contains("HYPERLINK\" "));
        QVERIFY(!sheet.contains("text:a "));
        // The deltas as numbers: -1.2345 to -1.2351.
        for (qsizetype i = 0; i < hostile.size(); ++i)
            QVERIFY2(sheet.contains("office:value-type=\"float\" office:value=\"" +
                                    QByteArray::number(double(-12345 - i) / 10000) + "\""),
                     qPrintable(Usage::exact(-12345 - i)));
    }
};

QTEST_GUILESS_MAIN(TestLedger)
#include "test_ledger.moc"
