// Credits against the development relay over real HTTP: redeem codes, recharge through a
// checkout (plans and custom points), and the payment watcher until the payment is seen, fails
// or times out.
#include "service/Gateway.h"
#include "service/Issue.h"
#include "session/Texts.h"
#include "tests/session/SessionFixture.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace std::chrono_literals;
using namespace Fixture;

namespace {

const QString opened = Texts::Session::checkoutOpened;
const QString paid = Texts::Session::paid;
const QString timedOut = Texts::Session::paymentTimedOut;
const QString noCheckout = Texts::Session::noCheckout;

QString errorBody(const QString &message)
{
    return text({{"error", QJsonObject{{"message", message}}}});
}

// What a request to a port on which nothing listens fails with, as the platform words it.
QString refusedDescription()
{
    Gateway gateway(Relay::closedBase());
    QString description;
    // waitFor must not see the failure itself: it would never return.
    QCoro::waitFor([&]() -> QCoro::Task<> {
        try {
            co_await gateway.send(QStringLiteral("/me"));
        } catch (const TransportError &error) {
            description = error.text;
        }
    }());
    return description;
}

} // namespace

class TestSessionCredits : public SessionTest
{
    Q_OBJECT

private slots:
    void redeem_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("left");
        QTest::addColumn<Session::Page>("page");

        QTest::newRow("trimmed") << " \tLUMORA-TRY-100 \n"
                                 << QJsonObject() << true << "兑换成功，100 积分已到账。" << false
                                 << "" << Session::Page::Home;
        QTest::newRow("refused, code kept")
            << "  NOPE-0000 " << QJsonObject() << true << "兑换码无效。" << true << "  NOPE-0000 "
            << Session::Page::Wallet;
        QTest::newRow("no message")
            << "LUMORA-TRY-100" << QJsonObject{{"omit", QJsonArray{"message"}}} << true << ""
            << false << "" << Session::Page::Home;
        QTest::newRow("blank") << " \n\t " << QJsonObject() << false << "untouched" << false
                               << " \n\t " << Session::Page::Wallet;
    }

    void redeem()
    {
        QFETCH(QString, typed);
        QFETCH(QJsonObject, fault);
        QFETCH(bool, sent);

        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const qint64 credit = s.me().n("credit");
        if (!fault.isEmpty()) relay.fault("/redeem", fault);
        s.setPage(Session::Page::Wallet);
        s.setNotice("untouched");
        s.walletForm().setCode(typed);
        s.walletForm().redeem();
        QTRY_VERIFY(!s.busy());

        QTEST(s.notice(), "notice");
        QTEST(s.failed(), "failed");
        QTEST(s.walletForm().code(), "left");
        QTEST(s.page(), "page");
        const QList<QJsonObject> calls = relay.requests("/redeem");
        QCOMPARE(calls.size(), sent ? 1 : 0);
        if (sent) QCOMPARE(bodyOf(calls[0]), (QJsonObject{{"code", typed.trimmed()}}));
        if (!s.failed() && sent) {
            QCOMPARE(s.me().n("credit"), credit + 100 * 10000);
        } else {
            QCOMPARE(s.me().n("credit"), credit);
        }
    }

    void customBounds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonValue>("custom"); // undefined: the seeded offer, min 100, max 100000
        QTest::addColumn<QString>("notice");    // empty: a checkout for `points` starts
        QTest::addColumn<qint64>("points");

        const QString seeded = QStringLiteral("自定义积分须为 100–100,000 的整数。");
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("below the minimum") << "99" << none << seeded << qint64(0);
        QTest::newRow("above the maximum") << "100001" << none << seeded << qint64(0);
        QTest::newRow("decimal point") << "100.5" << none << seeded << qint64(0);
        QTest::newRow("grouping separator") << "1,000" << none << seeded << qint64(0);
        QTest::newRow("inner space") << "1 000" << none << seeded << qint64(0);
        QTest::newRow("not a number") << "abc" << none << seeded << qint64(0);
        QTest::newRow("empty") << "" << none << seeded << qint64(0);
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << none << seeded << qint64(0);
        QTest::newRow("no offer") << "500" << QJsonValue(QJsonObject())
                                  << "自定义积分须为 1–0 的整数。" << qint64(0);
        QTest::newRow("wide offer")
            << "5" << QJsonValue(QJsonObject{{"min", 1000}, {"max", 2500000}})
            << "自定义积分须为 1,000–2,500,000 的整数。" << qint64(0);
        QTest::newRow("leading plus") << "+1000" << none << "" << qint64(1000);
        QTest::newRow("white space around") << " 2500\n" << none << "" << qint64(2500);
        QTest::newRow("the minimum") << "100" << none << "" << qint64(100);
    }

    void customBounds()
    {
        QFETCH(QString, typed);
        QFETCH(QJsonValue, custom);
        QFETCH(QString, notice);
        QFETCH(qint64, points);

        Session s(relay.base());
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        if (!custom.isUndefined()) {
            relay.patchAccount("demo", {{"custom", custom}});
            s.runRefresh();
            QTRY_VERIFY(!s.busy());
        }
        s.walletForm().setCustomPoints(typed);
        s.walletForm().rechargeCustom();
        QTRY_VERIFY(!s.busy());

        if (!notice.isEmpty()) {
            QCOMPARE(s.notice(), notice);
            QVERIFY(s.failed());
            QVERIFY(!s.payment().paying());
            QCOMPARE(s.walletForm().customPoints(), typed);
            QCOMPARE(relay.count("/billing/checkout"), 0);
            return;
        }
        QVERIFY2(s.payment().paying(), qPrintable(s.notice()));
        QCOMPARE(s.payment().payPlan(), QStringLiteral("custom"));
        const QList<QJsonObject> calls = relay.requests("/billing/checkout");
        QCOMPARE(calls.size(), 1);
        const QJsonValue sent = bodyOf(calls[0]).value("points");
        QVERIFY(sent.isDouble());
        QCOMPARE(qint64(sent.toDouble()), points);
    }

    void checkout_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("browserWorks");
        QTest::addColumn<bool>("paying");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("failed");

        QTest::newRow("opened") << "basic" << QJsonObject() << true << true << opened << false;
        QTest::newRow("browser refuses")
            << "basic" << QJsonObject() << false << true << Texts::Session::noBrowser << true;
        QTest::newRow("no url") << "basic" << QJsonObject{{"omit", QJsonArray{"url"}}} << true
                                << false << noCheckout << true;
        QTest::newRow("no id") << "basic" << QJsonObject{{"omit", QJsonArray{"id"}}} << true
                               << false << noCheckout << true;
        QTest::newRow("not a web page")
            << "basic"
            << QJsonObject{{"body", text({{"url", "file:///etc/passwd"}, {"id", "cs_1"}})}} << true
            << false << noCheckout << true;
        QTest::newRow("relay refuses")
            << "gone" << QJsonObject() << true << false << "套餐不存在或已下架。" << true;
        QTest::newRow("connection dropped")
            << "basic" << QJsonObject{{"drop", true}} << true << false << "" << true;
    }

    void checkout()
    {
        QFETCH(QString, plan);
        QFETCH(QJsonObject, fault);
        QFETCH(bool, browserWorks);
        QFETCH(bool, paying);
        QFETCH(QString, notice);
        QFETCH(bool, failed);

        Session s(relay.base());
        Browser browser;
        browser.works = browserWorks;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        if (!fault.isEmpty()) relay.fault("/billing/checkout", fault);
        s.payment().recharge(::plan(plan));
        QVERIFY(s.busy());
        QTRY_VERIFY(!s.busy());

        QCOMPARE(s.payment().paying(), paying);
        QCOMPARE(s.failed(), failed);
        if (!notice.isEmpty() || !failed) QCOMPARE(s.notice(), notice);
        if (failed && notice.isEmpty()) QVERIFY(!s.notice().isEmpty()); // the platform's words
        QCOMPARE(bodyOf(relay.requests("/billing/checkout").value(0)),
                 (QJsonObject{{"plan", plan}}));
        if (!paying) {
            QVERIFY(browser.opened.isEmpty());
            QCOMPARE(s.payment().payPlan(), QString());
            QCOMPARE(s.payment().payURL(), QString());
            return;
        }
        QCOMPARE(s.payment().payPlan(), plan);
        QCOMPARE(browser.opened.size(), 1);
        QCOMPARE(browser.opened[0].toString(), s.payment().payURL());
        QCOMPARE(s.payment().payURL(), relay.base() + "/checkout/" + browser.checkoutId());

        // Opening again goes to the same page; a success adds no notice.
        browser.works = true;
        s.payment().reopenPayment();
        QCOMPARE(browser.opened.size(), 2);
        QCOMPARE(browser.opened[1], browser.opened[0]);
        QCOMPARE(s.notice(), notice);
    }

    void paymentOpen()
    {
        Session s(relay.base());
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);

        s.payment().recharge(Json(QJsonObject{{"name", "no id"}}));
        QVERIFY(!s.busy());

        s.payment().recharge(QVariantMap{{"id", "pro"}});
        QTRY_VERIFY(!s.busy());
        QVERIFY(s.payment().paying());
        const QString url = s.payment().payURL();

        // While a payment is open, no second one starts and nothing is said.
        s.payment().recharge(plan("basic"));
        s.walletForm().setCustomPoints("500");
        s.walletForm().rechargeCustom();
        QVERIFY(!s.busy());
        QCOMPARE(s.payment().payPlan(), QStringLiteral("pro"));
        QCOMPARE(s.payment().payURL(), url);
        QCOMPARE(s.notice(), opened);
        QCOMPARE(relay.count("/billing/checkout"), 1);

        s.payment().cancelPayment();
        QVERIFY(!s.payment().paying());
        QCOMPARE(s.payment().payPlan(), QString());
        QCOMPARE(s.payment().payURL(), QString());
        QCOMPARE(s.notice(), Texts::Session::paymentCancelled);
        QVERIFY(!s.failed());
        s.setNotice("after");
        s.payment().cancelPayment();
        QCOMPARE(s.notice(), QStringLiteral("after"));
        s.payment().reopenPayment();
        QCOMPARE(browser.opened.size(), 1);
    }

    void paidAtFirstWake()
    {
        Session s(relay.base(), {.watch = 1000ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        const qint64 credit = s.me().n("credit");
        QSignalSpy payment(&s.payment(), &PaymentFlow::paymentChanged);
        s.payment().recharge(plan("pro"));
        QVERIFY(payment.wait());
        QVERIFY(s.payment().paying());
        relay.pay(browser.checkoutId());

        QTRY_VERIFY(!s.payment().paying());
        QCOMPARE(s.notice(), paid);
        QVERIFY(!s.failed());
        QVERIFY(!s.me().contains("paid"));
        QCOMPARE(s.me().n("credit"), credit + 1000 * 10000);
        QCOMPARE(s.payment().payPlan(), QString());
        QCOMPARE(s.payment().payURL(), QString());
        const QList<QJsonObject> status = relay.requests("/billing/status");
        QCOMPARE(status.size(), 1);
        QCOMPARE(bodyOf(status[0]), (QJsonObject{{"id", browser.checkoutId()}}));
    }

    void refreshAppliesPaid()
    {
        Session s(relay.base());
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        s.payment().recharge(plan("basic"));
        QTRY_VERIFY(s.payment().paying() && !s.busy());
        relay.pay(browser.checkoutId());
        s.runRefresh();
        QTRY_VERIFY(!s.busy());
        QVERIFY(!s.payment().paying());
        QCOMPARE(s.notice(), paid);
        QCOMPARE(relay.count("/billing/status"), 1);
        QCOMPARE(relay.count("/me"), 0);
    }

    // The credit poll asked about a checkout that the user then cancelled and replaced with a new
    // one: the late paid status of the old checkout must not end the new payment.
    void stalePaidStatus()
    {
        Session s(relay.base(), {.poll = 150ms, .watch = 60000ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        s.payment().recharge(plan("basic"));
        QTRY_VERIFY(s.payment().paying() && !s.busy());
        const QString first = browser.checkoutId();
        relay.pay(first);

        relay.fault("/billing/status", {{"delay", 800}, {"times", 1}});
        QTRY_COMPARE(relay.count("/billing/status"), 1); // the poll, waiting for its answer
        s.payment().cancelPayment();
        s.payment().recharge(plan("pro"));
        QTRY_VERIFY(s.payment().paying() && !s.busy());
        const QString second = s.payment().payURL();
        QVERIFY(browser.checkoutId() != first);

        // The old checkout's paid status arrives, and the poll reads the account after it.
        const int before = relay.count("/me");
        QTRY_VERIFY_WITH_TIMEOUT(relay.count("/me") > before, 10000);
        QVERIFY(s.payment().paying());
        QCOMPARE(s.payment().payURL(), second);
        QCOMPARE(s.payment().payPlan(), QStringLiteral("pro"));
        QCOMPARE(s.notice(), opened);
        // The first payment's credits still show, through the account record.
        QTRY_COMPARE(s.me().n("total"), (1000 + 300) * 10000);
    }

    void failuresInARowOnly()
    {
        Session s(relay.base(), {.watch = 400ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        s.payment().recharge(plan("basic"));
        QTRY_VERIFY(s.payment().paying() && !s.busy());

        // Two failures, a success, two failures: the count starts again after the success.
        const QJsonObject failing{{"status", 503}, {"body", errorBody("稍后再试")}, {"times", 2}};
        relay.fault("/billing/status", failing);
        QTRY_VERIFY_WITH_TIMEOUT(relay.count("/billing/status") >= 3, 10000);
        relay.fault("/billing/status", failing);
        QTRY_VERIFY_WITH_TIMEOUT(relay.count("/billing/status") >= 6, 10000);
        QVERIFY(s.payment().paying());
        QVERIFY(!s.failed());
        QCOMPARE(s.notice(), opened);

        relay.pay(browser.checkoutId());
        QTRY_VERIFY_WITH_TIMEOUT(!s.payment().paying(), 10000);
        QCOMPARE(s.notice(), paid);
    }

    void threeFailuresEnd_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("relay error") << false;
        QTest::newRow("relay stopped") << true;
    }

    void threeFailuresEnd()
    {
        QFETCH(bool, stop);
        // The row that stops the relay has one of its own.
        std::optional<Relay> own;
        if (stop) own.emplace();
        Relay &serving = stop ? *own : relay;
        Session s(serving.base(), {.watch = 100ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        s.payment().recharge(plan("basic"));
        QTRY_VERIFY(s.payment().paying() && !s.busy());

        QString expected = QStringLiteral("支付网关繁忙");
        if (stop) {
            own->stop();
            // The platform's own words: the watcher does not use the local-service text.
            expected = refusedDescription();
            QVERIFY(!expected.isEmpty());
            QVERIFY(expected != refused);
        } else {
            serving.fault("/billing/status", {{"status", 502}, {"body", errorBody(expected)}});
        }
        QTRY_VERIFY(!s.payment().paying());
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), expected);
        QCOMPARE(s.payment().payPlan(), QString());
        if (!stop) QCOMPARE(serving.count("/billing/status"), 3);
    }

    void busyWakeUpsAreFree()
    {
        Session s(relay.base(), {.watch = 200ms, .budget = 500ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        // An action that keeps the session busy for several watch periods, started the moment
        // the checkout opens, before the watcher's first wake-up.
        relay.fault("/redeem", {{"delay", 1500}});
        s.walletForm().setCode("NOPE-0000");
        QSignalSpy payment(&s.payment(), &PaymentFlow::paymentChanged);
        s.payment().recharge(plan("basic"));
        QVERIFY(payment.wait());
        QVERIFY(s.payment().paying());
        s.walletForm().redeem();
        QVERIFY(s.busy());
        QSignalSpy idle(&s, &Session::busyChanged);
        QVERIFY(idle.wait(10000));
        QVERIFY(!s.busy());
        QCOMPARE(relay.count("/billing/status"), 0);
        QVERIFY(s.payment().paying());

        // The whole budget is still there: two status requests, then the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!s.payment().paying(), 10000);
        QCOMPARE(s.notice(), timedOut);
        QVERIFY(s.failed());
        QCOMPARE(relay.count("/billing/status"), 2);
    }

    void signOutEndsPayment()
    {
        Session s(relay.base(), {.watch = 100ms, .budget = 300ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        s.payment().recharge(plan("basic"));
        QTRY_VERIFY(s.payment().paying() && !s.busy());

        QCoro::waitFor(s.signOut());
        QVERIFY(!s.payment().paying());
        QCOMPARE(s.payment().payPlan(), QString());
        QCOMPARE(s.payment().payURL(), QString());
        QCOMPARE(s.notice(), bye);
        const int asked = relay.count("/billing/status");
        QSignalSpy notices(&s, &Session::noticeChanged);
        QVERIFY(!notices.wait(1000)); // the watcher would have timed out by now
        QCOMPARE(s.notice(), bye);
        QCOMPARE(relay.count("/billing/status"), asked);
    }
};

QTEST_GUILESS_MAIN(TestSessionCredits)
#include "test_session_credits.moc"
