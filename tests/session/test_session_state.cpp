// The session's state against the development relay over real HTTP: one task at a time, the
// refresh and the credit poll, and what the session derives from the account record (model,
// title, ratio, the validity line).
#include "service/Issue.h"
#include "session/Texts.h"
#include "tests/session/SessionFixture.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace std::chrono_literals;
using namespace Fixture;

class TestSessionState : public SessionTest
{
    Q_OBJECT

private slots:
    void task()
    {
        Session s(relay.base());

        // An Issue of empty text: an empty notice that is still a failure.
        s.setNotice(QStringLiteral("earlier"));
        QVERIFY(s.task([]() -> QCoro::Task<> {
            throw Issue{};
            co_return;
        }));
        QTRY_VERIFY(!s.busy());
        QCOMPARE(s.notice(), QString());
        QVERIFY(s.failed());

        // While one action waits on the relay, another is dropped without a trace.
        relay.fault("/login", {{"delay", 400}});
        s.runSignIn({"demo", "demo1234"});
        QVERIFY(s.busy());
        QCOMPARE(s.notice(), QString());
        QVERIFY(!s.failed());
        bool ran = false;
        QVERIFY(!s.task([&ran]() -> QCoro::Task<> {
            ran = true;
            co_return;
        }));
        s.walletForm().setCode("LUMORA-TRY-100");
        s.walletForm().redeem();
        s.payment().recharge(plan("basic"));
        QTRY_VERIFY(!s.busy());
        QVERIFY(s.isSigned());
        QVERIFY(!ran);
        QCOMPARE(relay.count("/redeem"), 0);
        QCOMPARE(relay.count("/billing/checkout"), 0);
        QCOMPARE(s.walletForm().code(), QStringLiteral("LUMORA-TRY-100"));
    }

    void onePollAfterTwoSignIns()
    {
        const auto every = 200ms;
        Session s(relay.base(), {.poll = every});
        SIGN_IN_DEMO(s);
        QCoro::waitFor(s.signOut());
        SIGN_IN_DEMO(s);

        QElapsedTimer clock;
        clock.start();
        const int before = relay.count("/me");
        QTRY_VERIFY_WITH_TIMEOUT(relay.count("/me") >= before + 4, 10000);
        // One poll cannot make its fourth request before four periods have passed; two polls
        // would. A slow machine only makes this larger.
        QVERIFY2(clock.elapsed() >= 4 * every.count() * 9 / 10,
                 qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!s.failed());

        // Signed out: the poll is gone.
        QCoro::waitFor(s.signOut());
        const int after = relay.count("/me");
        QSignalSpy me(&s, &Session::meChanged);
        QVERIFY(!me.wait(int(5 * every.count())));
        QCOMPARE(relay.count("/me"), after);
    }

    void refreshNeedsModels()
    {
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const Json before = s.me();
        relay.patchAccount("demo", {{"credit", 1}});
        relay.fault("/me", {{"omit", QJsonArray{"models"}}});
        s.runRefresh();
        QTRY_VERIFY(!s.busy());
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), tooOld);
        QVERIFY(s.me() == before);
    }

    void derived_data()
    {
        QTest::addColumn<QJsonObject>("members");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<int>("models");
        QTest::addColumn<double>("ratio");

        QTest::newRow("seeded") << QJsonObject() << "gpt-6.3-astra"
                                << "GPT-6.3 Astra" << true << 3 << 0.8234567;
        QTest::newRow("nothing granted hides the model")
            << QJsonObject{{"total", 0}, {"credit", 50000}, {"displayName", ""}} << ""
            << "" << false << 0 << 1.0;
        QTest::newRow("nothing granted, display name kept")
            << QJsonObject{{"total", 0}, {"displayName", "Shown"}} << ""
            << "Shown" << false << 0 << 1.0;
        QTest::newRow("no display name") << QJsonObject{{"displayName", ""}} << "gpt-6.3-astra"
                                         << "gpt-6.3-astra" << true << 3 << 0.8234567;
        QTest::newRow("credit above total")
            << QJsonObject{{"credit", 150000}, {"total", 100000}} << "gpt-6.3-astra"
            << "GPT-6.3 Astra" << true << 3 << 1.0;
        QTest::newRow("no credit") << QJsonObject{{"credit", 0}} << "gpt-6.3-astra"
                                   << "GPT-6.3 Astra" << false << 3 << 0.0;
        QTest::newRow("negative credit")
            << QJsonObject{{"credit", -5000}, {"total", 10000}} << "gpt-6.3-astra"
            << "GPT-6.3 Astra" << false << 3 << -0.5;
        QTest::newRow("no model") << QJsonObject{{"model", ""}} << ""
                                  << "GPT-6.3 Astra" << false << 3 << 0.8234567;
        // The period's end counts as the validity line counts it: passed, the account cannot
        // launch whatever credit it holds.
        QTest::newRow("period ended") << QJsonObject{{"ends", qint64(946684800)}} << "gpt-6.3-astra"
                                      << "GPT-6.3 Astra" << false << 3 << 0.8234567;
        QTest::newRow("period running")
            << QJsonObject{{"ends", QDateTime::currentSecsSinceEpoch() + 86400}} << "gpt-6.3-astra"
            << "GPT-6.3 Astra" << true << 3 << 0.8234567;
    }

    // `usable` turns when the period's end passes, with no new account record.
    void usableEndsWithThePeriod()
    {
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        relay.patchAccount("demo", {{"ends", QDateTime::currentSecsSinceEpoch() + 2}});
        s.runRefresh();
        QTRY_VERIFY(!s.busy());
        QVERIFY(s.usable());
        QVERIFY(!s.ended());
        const int reads = relay.count("/me");
        QSignalSpy turned(&s, &Session::usableChanged);
        QVERIFY(turned.wait(10000));
        QCOMPARE(turned.size(), 1);
        QVERIFY(!s.usable());
        QVERIFY(s.ended());
        QCOMPARE(relay.count("/me"), reads);
    }

    void derived()
    {
        QFETCH(QJsonObject, members);
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        relay.patchAccount("demo", members);
        QSignalSpy changed(&s, &Session::meChanged);
        s.runRefresh();
        QTRY_VERIFY(!s.busy());
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        if (!members.isEmpty()) QCOMPARE(changed.size(), 1);

        QTEST(s.model(), "model");
        QTEST(s.title(), "title");
        QTEST(s.usable(), "usable");
        QTEST(int(s.models().size()), "models");
        QTEST(int(s.modelList().size()), "models");
        QTEST(s.ratio(), "ratio");
        QCOMPARE(s.accountName(), QStringLiteral("demo"));
        QCOMPARE(s.profile(), Launcher::profile(relay.base(), 1001));
        QCOMPARE(s.profile().size(), 24);
    }

    void expiry_data()
    {
        QTest::addColumn<qint64>("ends"); // absolute; 0 with an offset means now + offset
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("whole"); // empty: only the prefix and suffix are fixed
        // Seconds until the line reads differently by the clock alone; -1: only a new record.
        QTest::addColumn<qint64>("turn");

        QTest::newRow("no end, nothing granted") << qint64(0) << qint64(0) << qint64(0) << ""
                                                 << Texts::Session::redeemToStart << qint64(-1);
        QTest::newRow("no end, granted") << qint64(0) << qint64(0) << qint64(10000) << ""
                                         << Texts::Session::lasting << qint64(-1);
        QTest::newRow("long past") << qint64(946684800) << qint64(0) << qint64(10000) << ""
                                   << "已到期  ·  Jan 1, 2000 12:00 AM 到期" << qint64(-1);
        QTest::newRow("a second ago") << qint64(0) << qint64(-1) << qint64(10000)
                                      << Texts::Session::expired << "" << qint64(-1);
        QTest::newRow("one minute left")
            << qint64(0) << qint64(60) << qint64(10000) << "剩余 1 天  ·  "
            << "" << qint64(60);
        QTest::newRow("ten days and a minute")
            << qint64(0) << qint64(10 * 86400 + 60) << qint64(10000) << "剩余 11 天  ·  "
            << "" << qint64(60);
        QTest::newRow("a day and a half")
            << qint64(0) << qint64(86400 + 43200) << qint64(10000) << "剩余 2 天  ·  "
            << "" << qint64(43200);
    }

    void expiry()
    {
        QFETCH(qint64, ends);
        QFETCH(qint64, offset);
        QFETCH(qint64, total);
        QFETCH(QString, prefix);
        QFETCH(QString, whole);

        Session s(relay.base());
        SIGN_IN_DEMO(s);
        if (offset != 0) ends = QDateTime::currentSecsSinceEpoch() + offset;
        relay.patchAccount("demo", {{"ends", ends}, {"total", total}});
        s.runRefresh();
        QTRY_VERIFY(!s.busy());
        QVERIFY2(!s.failed(), qPrintable(s.notice()));

        if (!whole.isEmpty()) {
            QCOMPARE(s.expiry(), whole);
        } else {
            QVERIFY2(s.expiry().startsWith(prefix), qPrintable(s.expiry()));
            QVERIFY2(s.expiry().endsWith(Texts::Session::ends), qPrintable(s.expiry()));
            QVERIFY(s.expiry().size() > prefix.size() + 3);
        }

        QFETCH(qint64, turn);
        const std::optional<std::chrono::milliseconds> next = s.expiryTurn();
        QCOMPARE(next.has_value(), turn >= 0);
        if (next) {
            // The record was read a moment ago: the turn is at most that much nearer.
            QVERIFY2(*next <= std::chrono::seconds(turn) && *next > std::chrono::seconds(turn - 10),
                     qPrintable(QString::number(next->count())));
        }
    }

    // The validity line's time is hours and minutes in every locale, also in one whose short
    // time carries seconds.
    void expiryInLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("whole");
        // 2000-01-01 08:40:53 UTC
        QTest::newRow("C") << QLocale::c() << "已到期  ·  1 Jan 2000 08:40 到期";
        QTest::newRow("zh_CN") << QLocale(QLocale::Chinese, QLocale::China)
                               << "已到期  ·  2000年1月1日 08:40 到期";
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                               << "已到期  ·  Jan 1, 2000 8:40 AM 到期";
    }

    void expiryInLocale()
    {
        QFETCH(QLocale, locale);
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        relay.patchAccount("demo", {{"ends", qint64(946716053)}, {"total", 10000}});
        s.runRefresh();
        QTRY_VERIFY(!s.busy());
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QLocale::setDefault(locale);
        const QString line = s.expiry();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QTEST(line, "whole");
    }
};

QTEST_GUILESS_MAIN(TestSessionState)
#include "test_session_state.moc"
