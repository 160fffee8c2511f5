// Sign-in, registration and sign-out against the development relay over real HTTP and the real
// Secret Service: refusals and successes, the sign-out question, flows that a sign-out cuts off,
// the preferences file, and launch tokens that a locked keyring keeps.

// First, before Qt's keyword macros: GLib's headers use `signals` as a name.
#include "tests/support/Keyring.h"

#include "launcher/Store.h"
#include "launcher/Texts.h"
#include "service/Gateway.h"
#include "session/Preferences.h"
#include "session/Texts.h"
#include "tests/session/SessionFixture.h"
#include "ui/signin/SignInCardModel.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

using namespace std::chrono_literals;
using namespace Fixture;

namespace {

const QString byeUnconfirmed =
    QStringLiteral("本机已退出，服务端凭证撤销未确认，最长 24 小时过期。");

int mode(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 07777);
}

} // namespace

class TestSessionAccount : public SessionTest
{
    Q_OBJECT

private slots:
    void signInFailures_data()
    {
        QTest::addColumn<bool>("signup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("notice");

        const QString empty = Texts::Session::needNameAndPassword;
        const QString differ = Texts::Session::passwordsDiffer;
        QTest::newRow("empty name") << false << ""
                                    << "demo1234"
                                    << "" << QJsonObject() << false << false << empty;
        QTest::newRow("empty password") << false << "demo"
                                        << ""
                                        << "" << QJsonObject() << false << false << empty;
        QTest::newRow("registration, confirmation empty")
            << true << "fresh1"
            << "secret1"
            << "" << QJsonObject() << false << false << differ;
        QTest::newRow("registration, confirmation differs")
            << true << "fresh1"
            << "secret1"
            << "secret2" << QJsonObject() << false << false << differ;
        QTest::newRow("relay refuses")
            << false << "demo"
            << "wrong"
            << "" << QJsonObject() << false << true << QStringLiteral("账号或密码错误。");
        QTest::newRow("relay refuses with no message")
            << false << "demo"
            << "demo1234"
            << "" << QJsonObject{{"status", 500}, {"body", "{}"}} << false << true << QString();
        QTest::newRow("relay too old")
            << false << "demo"
            << "demo1234"
            << "" << QJsonObject{{"omit", QJsonArray{"models"}}} << false << true << tooOld;
        QTest::newRow("registration, relay too old")
            << true << "fresh1"
            << "secret1"
            << "secret1" << QJsonObject{{"omit", QJsonArray{"models"}}} << false << true << tooOld;
        QTest::newRow("relay down") << false << "demo"
                                    << "demo1234"
                                    << "" << QJsonObject() << true << false << refused;
    }

    void signInFailures()
    {
        QFETCH(bool, signup);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QJsonObject, fault);
        QFETCH(bool, down);
        QFETCH(bool, sent);
        QFETCH(QString, notice);

        const QString path = signup ? QStringLiteral("/register") : QStringLiteral("/login");
        if (!fault.isEmpty()) relay.fault(path, fault);
        Session s(down ? Relay::closedBase() : relay.base());
        SignInCardModel card;
        card.setSession(&s);
        card.setSignup(signup);
        card.setName(name);
        card.setPassword(password);
        card.setConfirm(confirm);
        card.submit();
        QTRY_VERIFY(!s.busy());

        QVERIFY(s.failed());
        QCOMPARE(s.notice(), notice);
        QCOMPARE(card.password(), password);
        QCOMPARE(card.confirm(), confirm);
        QCOMPARE(card.name(), name);
        QVERIFY(!s.isSigned());
        QVERIFY(s.me().isEmpty());
        QCOMPARE(s.api().access, QString());
        QCOMPARE(relay.count(path), sent ? 1 : 0);
    }

    void signInSucceeds_data()
    {
        QTest::addColumn<bool>("signup");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");

        // In sign-in mode a confirmation left over from registration is neither compared nor sent.
        QTest::newRow("sign-in") << false << "demo"
                                 << "demo1234"
                                 << "leftover";
        QTest::newRow("registration") << true << "newbie7"
                                      << "secret123"
                                      << "secret123";
    }

    void signInSucceeds()
    {
        QFETCH(bool, signup);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);

        Session s(relay.base());
        SignInCardModel card;
        card.setSession(&s);
        card.setSignup(signup);
        card.setName(name);
        card.setPassword(password);
        card.setConfirm(confirm);
        s.setPage(Session::Page::History);
        card.submit();
        QTRY_VERIFY(!s.busy());

        QVERIFY2(s.isSigned(), qPrintable(s.notice()));
        QVERIFY(!s.failed());
        QCOMPARE(s.notice(), QString());
        QCOMPARE(card.password(), QString());
        QCOMPARE(card.confirm(), QString());
        QCOMPARE(card.name(), name);
        QCOMPARE(s.page(), Session::Page::Home);
        QVERIFY(!card.signup());
        QVERIFY(!s.me().contains("token"));
        QVERIFY(!s.record().contains("token"));
        QCOMPARE(s.accountName(), name);
        QVERIFY(!s.api().access.isEmpty());

        const QList<QJsonObject> sent = relay.requests(signup ? "/register" : "/login");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(bodyOf(sent[0]), (QJsonObject{{"name", name}, {"password", password}}));
        QVERIFY(!sent[0].value("headers").toObject().contains("authorization"));
    }

    void signOut_data()
    {
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("notice");
        QTest::newRow("relay confirms") << false << bye;
        QTest::newRow("relay down") << true << byeUnconfirmed;
    }

    void signOut()
    {
        QFETCH(bool, down);
        QFETCH(QString, notice);

        // The row that stops the relay has one of its own.
        std::optional<Relay> own;
        if (down) own.emplace();
        Relay &serving = down ? *own : relay;
        Session s(serving.base());
        SIGN_IN_DEMO(s);
        const QString token = s.api().access;
        const QString profile = s.profile();
        QCOMPARE(profile, Launcher::profile(serving.base(), 1001));
        Launcher::save(QStringLiteral("lt_stored"), profile);
        QVERIFY(Store::lookup(profile.toStdString()).has_value());
        SignInCardModel card; // the card as it stands after the sign-in, and a password typed
        card.setSession(&s);
        card.setName(QStringLiteral("demo"));
        card.setPassword("again");
        s.walletForm().setCode("typed");
        s.walletForm().setCustomPoints("500");
        s.setPage(Session::Page::Wallet);

        if (down) own->stop();
        QCoro::waitFor(s.signOut());

        QVERIFY(!s.isSigned());
        QCOMPARE(s.notice(), notice);
        QVERIFY(s.me().isEmpty());
        QCOMPARE(s.api().access, QString());
        QCOMPARE(card.name(), QString());
        QCOMPARE(s.walletForm().code(), QString());
        // An amount typed for this account is not offered to the next one.
        QCOMPARE(s.walletForm().customPoints(), QString());
        QVERIFY(!Store::lookup(profile.toStdString()).has_value());
        // What sign-out leaves alone.
        QCOMPARE(s.page(), Session::Page::Wallet);
        QCOMPARE(card.password(), QStringLiteral("again"));
        QVERIFY(!s.failed());
        if (!down) {
            const QList<QJsonObject> sent = serving.requests("/logout");
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent[0].value("headers").toObject().value("authorization").toString(),
                     "Bearer " + token);
        }
    }

    void confirmLogout()
    {
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        QSignalSpy asked(&s, &Session::logoutAsked);

        s.confirmLogout();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][0].toString(), Texts::Session::logoutMessage);
        QCOMPARE(asked[0][1].toString(), Texts::Session::logoutDetail);
        QCOMPARE(asked[0][2].toStringList(),
                 (QStringList{Texts::Session::logoutConfirm, Texts::Session::logoutCancel}));
        s.answerLogout(1); // "取消"
        QVERIFY(s.isSigned());

        s.answerLogout(0); // no question is open: nothing
        QVERIFY(s.isSigned());

        s.confirmLogout();
        s.answerLogout(0); // "退出"
        QTRY_VERIFY(!s.isSigned());
        QCOMPARE(s.notice(), bye);
        QCOMPARE(relay.count("/logout"), 1);
    }

    // A flow that was waiting on the relay when the account signed out ends without writing.
    void signOutRace_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("refresh") << "refresh";
        QTest::newRow("poll") << "poll";
        QTest::newRow("redeem") << "redeem";
        QTest::newRow("recharge") << "recharge";
        QTest::newRow("payment watcher") << "watcher";
    }

    void signOutRace()
    {
        QFETCH(QString, action);
        Session s(relay.base(), {.poll = action == "poll" ? 100ms : 30000ms, .watch = 100ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);

        // The relay answers late, and with a reply that would be accepted if it were read.
        QJsonObject record = s.record();
        record.insert("credit", 1);
        const int delay = 800;
        QString path;
        if (action == "refresh" || action == "poll") {
            path = "/me";
            relay.fault(path, {{"delay", delay}, {"body", text(record)}});
        } else if (action == "redeem") {
            path = "/redeem";
            record.insert("message", "兑换成功");
            relay.fault(path, {{"delay", delay}, {"body", text(record)}});
        } else if (action == "recharge") {
            path = "/billing/checkout";
            relay.fault(
                path,
                {{"delay", delay},
                 {"body", text({{"url", relay.base() + "/checkout/cs_late"}, {"id", "cs_late"}})}});
        } else {
            path = "/billing/status";
            record.insert("paid", true);
            relay.fault(path, {{"delay", delay}, {"body", text(record)}});
            s.payment().recharge(plan("basic"));
            QTRY_VERIFY(s.payment().paying() && !s.busy());
            browser.opened.clear();
        }

        if (action == "refresh") s.runRefresh();
        if (action == "redeem") {
            s.walletForm().setCode("LUMORA-TRY-100");
            s.walletForm().redeem();
        }
        if (action == "recharge") s.payment().recharge(plan("basic"));
        QTRY_COMPARE(relay.count(path), 1);

        QCoro::waitFor(s.signOut());
        QCOMPARE(s.notice(), bye);
        QVERIFY(!s.failed());

        QSignalSpy me(&s, &Session::meChanged);
        QSignalSpy notice(&s, &Session::noticeChanged);
        QSignalSpy failed(&s, &Session::failedChanged);
        QSignalSpy payment(&s.payment(), &PaymentFlow::paymentChanged);
        QSignalSpy page(&s, &Session::pageChanged);
        s.setPage(Session::Page::Wallet);
        page.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 5000);
        QVERIFY(!me.wait(2 * delay)); // long past the late reply
        QVERIFY(s.me().isEmpty());
        QVERIFY(!s.isSigned());
        QCOMPARE(s.notice(), bye);
        QVERIFY(!s.failed());
        QVERIFY(!s.payment().paying());
        QCOMPARE(s.page(), Session::Page::Wallet);
        QVERIFY(browser.opened.isEmpty());
        QCOMPARE(notice.size(), 0);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(payment.size(), 0);
        QCOMPARE(page.size(), 0);
    }

    // An action left waiting on a slow relay by a sign-out no longer holds the window: a sign-in
    // right after it goes to the relay at once, and the old action's late end changes nothing.
    void signInAfterSignOut_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path"); // the request the relay holds back
        QTest::newRow("refresh") << "refresh"
                                 << "/me";
        QTest::newRow("redeem") << "redeem"
                                << "/redeem";
        QTest::newRow("line test") << "line test"
                                   << "/v1/responses";
    }

    void signInAfterSignOut()
    {
        QFETCH(QString, action);
        QFETCH(QString, path);
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        relay.fault(path, {{"delay", 20000}});

        if (action == "refresh") s.runRefresh();
        if (action == "redeem") {
            s.walletForm().setCode("LUMORA-TRY-100");
            s.walletForm().redeem();
        }
        if (action == "line test") s.launch().runLineTest();
        QTRY_COMPARE_WITH_TIMEOUT(relay.count(path), 1, 10000);
        QVERIFY(s.busy());

        QCoro::waitFor(s.signOut());
        QVERIFY(!s.busy());
        QCOMPARE(s.notice(), bye);
        s.runSignIn({"demo", "demo1234"});
        QTRY_COMPARE(relay.count("/login"), 2);
        QTRY_VERIFY(s.isSigned());
        QTRY_VERIFY(!s.busy());
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QCOMPARE(s.notice(), QString());
        // The old action's request was given up, so nothing of it can still arrive.
        QTRY_VERIFY(relay.requests(path).constFirst().value("abandoned").toBool());
        QVERIFY(s.isSigned());
        QCOMPARE(s.walletForm().code(), QString());
    }

    // Stopping the credit poll or the payment watcher, and signing out during an action, gives
    // up the relay request it waits on: the relay sees the connection closed before its answer.
    void stoppingAborts_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("path");
        QTest::newRow("poll, sign-out") << "poll"
                                        << "sign-out"
                                        << "/me";
        QTest::newRow("watcher, sign-out") << "watcher"
                                           << "sign-out"
                                           << "/billing/status";
        QTest::newRow("watcher, cancelled") << "watcher"
                                            << "cancel"
                                            << "/billing/status";
        QTest::newRow("refresh, sign-out") << "refresh"
                                           << "sign-out"
                                           << "/me";
    }

    void stoppingAborts()
    {
        QFETCH(QString, flow);
        QFETCH(QString, stop);
        QFETCH(QString, path);
        Session s(relay.base(), {.poll = flow == "poll" ? 100ms : 30000ms, .watch = 100ms});
        Browser browser;
        browser.attach(s);
        SIGN_IN_DEMO(s);
        if (flow == "watcher") {
            s.payment().recharge(plan("basic"));
            QTRY_VERIFY(s.payment().paying() && !s.busy());
        }
        // Long enough that only a client giving up ends the request before the test does.
        relay.fault(path, {{"delay", 20000}});
        if (flow == "refresh") s.runRefresh();
        QTRY_COMPARE(relay.count(path), 1);

        if (stop == "sign-out") QCoro::waitFor(s.signOut());
        if (stop == "cancel") s.payment().cancelPayment();
        QTRY_VERIFY(relay.requests(path).constFirst().value("abandoned").toBool());
        QCOMPARE(relay.count(path), 1);
    }

    void preferencesFile_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected"); // "~" is the home folder
        QTest::newRow("absolute") << true << QByteArray("/srv/conf/")
                                  << "/srv/conf/Lumora/preferences.json";
        QTest::newRow("unset") << false << QByteArray() << "~/.config/Lumora/preferences.json";
        QTest::newRow("empty") << true << QByteArray() << "~/.config/Lumora/preferences.json";
        QTest::newRow("relative, ignored")
            << true << QByteArray("conf") << "~/.config/Lumora/preferences.json";
    }

    void preferencesFile()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        ConfigHome config; // puts the variable back at the end
        if (set)
            qputenv("XDG_CONFIG_HOME", value);
        else
            qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(Preferences::file(), expected.replace(u'~', QDir::homePath()));
    }

    // The list is written without touching what else the file holds, readable by the user only;
    // what is not a profile id is not read back.
    void preferencesKeepTheRest()
    {
        ConfigHome config;
        QVERIFY(writeFile(config.file(), R"({"notifications": false, "profilesToClear": ["x"]})",
                          false));
        QVERIFY(QFile::setPermissions(config.file(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ReadGroup | QFile::ReadOther));
        Preferences preferences;
        QCOMPARE(preferences.pending(), QStringList());
        const QString id = QStringLiteral("0123456789abcdef01234567");
        QVERIFY(preferences.setPending({id, QStringLiteral("not an id"), id}));

        QCOMPARE(config.remembered(), QStringList{id});
        const QJsonObject written = QJsonDocument::fromJson(readFile(config.file())).object();
        QCOMPARE(written.value("notifications"), QJsonValue(false));
        QCOMPARE(mode(config.file()), 0600);
        QVERIFY(preferences.setPending({}));
        QCOMPARE(config.remembered(), QStringList());
        QCOMPARE(QJsonDocument::fromJson(readFile(config.file())).object(),
                 (QJsonObject{{"notifications", false}}));
    }

    // With the keyring locked, sign-out cannot delete the launch token. It says so, and it
    // remembers the profile id (never the token), which is cleared once the keyring is unlocked:
    // at the next start or sign-in. A start while the keyring is still locked keeps the id. A
    // launch that replaces the token meanwhile takes the id off the list, so that no later start
    // deletes the token that Codex now uses.
    void lockedSignOut_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("then");
        const QString kept = Texts::Session::signedOutBut + Texts::Session::tokenKept;
        const QString keptUnconfirmed = Texts::Session::revokeUnconfirmed +
                                        Texts::Session::semicolon + Texts::Session::tokenKept;
        QTest::newRow("confirmed, cleared at the next start") << true << kept << "start";
        QTest::newRow("unconfirmed, cleared at the next sign-in")
            << false << keptUnconfirmed << "sign-in";
        QTest::newRow("a launch after unlocking keeps its token") << true << kept << "launch";
    }

    void lockedSignOut()
    {
        QFETCH(bool, confirmed);
        QFETCH(QString, notice);
        QFETCH(QString, then);

        ConfigHome config;
        Keyring keyring;
        QVERIFY2(keyring.ready(), keyring.error().constData());
        Machine machine;
        machine.install();
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QByteArray access = s.api().access.toUtf8();
        const QString profile = s.profile();
        const QByteArray token = "lt_kept_by_a_locked_keyring";
        Launcher::save(QString::fromLatin1(token), profile);
        QVERIFY2(keyring.lock(), keyring.error().constData());
        if (!confirmed) relay.fault("/logout", {{"status", 503}});

        QCoro::waitFor(s.signOut());
        QVERIFY(!s.isSigned());
        QCOMPARE(s.notice(), notice);
        QCOMPARE(keyring.items(profile), 1);
        QCOMPARE(config.remembered(), QStringList{profile});
        const QByteArray written = readFile(config.file());
        QVERIFY(!written.contains(token));
        QVERIFY(!written.contains(access));
        QCOMPARE(mode(config.file()), 0600);
        QCOMPARE(mode(QFileInfo(config.file()).absolutePath()), 0700);

        // The next start while the keyring is still locked: nothing is unlocked, the id is kept.
        Session next(relay.base());
        QCOMPARE(keyring.items(profile), 1);
        QCOMPARE(config.remembered(), QStringList{profile});

        if (then == "start") {
            QVERIFY2(keyring.unlock(), keyring.error().constData());
            QCOMPARE(keyring.items(profile), 1);
            Session later(relay.base());
            QCOMPARE(keyring.items(profile), 0);
            QCOMPARE(config.remembered(), QStringList());
        } else if (then == "sign-in") {
            QVERIFY2(keyring.unlock(), keyring.error().constData());
            SIGN_IN_DEMO(next);
            QCOMPARE(keyring.items(profile), 0);
            QCOMPARE(config.remembered(), QStringList());
        } else {
            SIGN_IN_DEMO(next); // still locked: the id is kept
            QCOMPARE(config.remembered(), QStringList{profile});
            QVERIFY2(keyring.unlock(), keyring.error().constData());
            next.launch().runDesktop();
            QTRY_VERIFY_WITH_TIMEOUT(!next.busy(), 60000);
            QVERIFY2(!next.failed(), qPrintable(next.notice()));
            QCOMPARE(config.remembered(), QStringList());
            const auto launched = Store::lookup(profile.toStdString());
            QVERIFY(launched && *launched != token.toStdString());
            Session later(relay.base());
            QCOMPARE(keyring.items(profile), 1);
            QCOMPARE(Store::lookup(profile.toStdString()), launched);
        }
    }

    // A save into a locked keyring fails, and the profile's earlier item outlives the delete
    // before the add: its id is remembered, so that Codex does not go on with the stale token
    // once the keyring is unlocked.
    void lockedSave()
    {
        ConfigHome config;
        Keyring keyring;
        QVERIFY2(keyring.ready(), keyring.error().constData());
        Machine machine;
        machine.install();
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QString profile = s.profile();
        s.launch().runDesktop();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        const auto earlier = Store::lookup(profile.toStdString());
        QVERIFY(earlier.has_value());
        QTRY_VERIFY(QFileInfo::exists(machine.desktopLog()));
        QVERIFY(QFile::remove(machine.desktopLog()));

        QVERIFY2(keyring.lock(), keyring.error().constData());
        s.launch().runDesktop();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), Texts::Launcher::keyringWrite);
        QCOMPARE(relay.count("/launch"), 2);
        QCOMPARE(keyring.items(profile), 1); // the earlier token, locked away
        QCOMPARE(config.remembered(), QStringList{profile});
        QVERIFY(!readFile(config.file()).contains(QByteArray::fromStdString(*earlier)));
        QVERIFY(!QFileInfo::exists(machine.desktopLog())); // Codex was not started

        QVERIFY2(keyring.unlock(), keyring.error().constData());
        Session later(relay.base());
        QCOMPARE(keyring.items(profile), 0);
        QCOMPARE(config.remembered(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSessionAccount)
#include "test_session_account.moc"
