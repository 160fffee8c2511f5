// "保持登录" against the development relay over real HTTP and the real Secret Service: a start
// after a kept sign-in is signed in with one account request and no password; the switch off keeps
// nothing and reads nothing; a refusal of the kept token, a sign-out and the switch turned off
// each delete it; one account is kept; the launch tokens' searches (provider-auth, the clean-up)
// never meet it; a locked keyring leaves the start signed out with a notice and never prompts; a
// relay that fails at the start is tried again.

// First, before Qt's keyword macros: GLib's headers use `signals` as a name.
#include "tests/support/Keyring.h"

#include "launcher/Kept.h"
#include "launcher/Store.h"
#include "service/Gateway.h"
#include "session/Keep.h"
#include "session/Preferences.h"
#include "tests/session/SessionFixture.h"
#include "tests/support/Processes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <string>

using namespace std::chrono_literals;
using namespace Fixture;

namespace {

// Every call on the session bus that would put a Secret Service prompt in front of the user: a
// prompt being shown, or an unlock asked for. dbus-monitor is the bus's own eavesdropper.
class PromptWatch
{
public:
    PromptWatch()
    {
        monitor.setProcessChannelMode(QProcess::MergedChannels);
        monitor.start(
            QStringLiteral("dbus-monitor"),
            {QStringLiteral("--session"),
             QStringLiteral("type='method_call',interface='org.freedesktop.Secret.Prompt'"),
             QStringLiteral("type='method_call',interface='org.freedesktop.Secret.Service',"
                            "member='Unlock'")});
        // A monitor is told that it lost its own name once it watches.
        ready = monitor.waitForStarted() &&
                QTest::qWaitFor([this] { return seen().contains("member=NameLost"); }, 10000);
    }
    ~PromptWatch()
    {
        monitor.terminate();
        monitor.waitForFinished();
    }

    bool ready = false;

    // What the monitor printed so far.
    const QByteArray &seen()
    {
        text += monitor.readAll();
        return text;
    }
    bool prompted()
    {
        // Let what is under way reach the monitor first.
        QTest::qWait(200);
        return seen().contains("member=Prompt") || seen().contains("member=Unlock");
    }

private:
    QProcess monitor;
    QByteArray text;
};

// The token kept for `relay`, or what was found instead.
Store::Found keptFor(const QString &relay, std::string &token)
{
    return Kept::read(relay.toStdString(), token);
}

// The member "keepSignedIn" of the preferences file: true, false, or absent (undefined).
QJsonValue keepMember(const ConfigHome &home)
{
    return QJsonDocument::fromJson(readFile(home.file())).object().value("keepSignedIn");
}

} // namespace

class TestSessionKeep : public SessionTest
{
    Q_OBJECT

    Keyring keyring;

    // Signs in as demo with the switch on: one kept sign-in, holding that sign-in's token.
    QString keepDemo(Session &s)
    {
        s.keep()->setOn(true);
        if (!signInAs(s, QStringLiteral("demo"), QStringLiteral("demo1234"))) return {};
        return s.api().access;
    }

    // The requests the relay received from entry `from` of its log on.
    QList<QJsonObject> since(qsizetype from)
    {
        QList<QJsonObject> out;
        const QJsonArray log = relay.log();
        for (qsizetype i = from; i < log.size(); ++i)
            out += log.at(i).toObject();
        return out;
    }

private slots:
    void init()
    {
        relay.reset();
        relay.forgetLaunchTokens();
        QVERIFY2(keyring.ready(), keyring.error().constData());
        QVERIFY(Kept::erase());
    }
    void cleanup()
    {
        // A case that failed half-way leaves no locked keyring to the next.
        keyring.unlock();
        Kept::erase();
    }

    void keptAcrossStarts()
    {
        ConfigHome home;
        QString token;
        {
            Session first(relay.base());
            token = keepDemo(first);
            QVERIFY(!token.isEmpty());
            QCOMPARE(keyring.kept(), 1);
            // The process ends signed in: nothing is revoked.
        }
        std::string kept;
        QCOMPARE(keptFor(relay.base(), kept), Store::Found::Token);
        QCOMPARE(QString::fromStdString(kept), token);
        // The file holds the switch, never the token.
        QCOMPARE(keepMember(home), QJsonValue(true));
        QVERIFY(!readFile(home.file()).contains(token.toUtf8()));

        const qsizetype before = relay.log().size();
        Session second(relay.base());
        QVERIFY(second.keep()->on());
        second.keep()->resume();
        QVERIFY(second.busy());
        QTRY_VERIFY(second.isSigned());
        QVERIFY(!second.busy());
        QCOMPARE(second.accountName(), QStringLiteral("demo"));
        QCOMPARE(second.page(), Session::Page::Home);
        QVERIFY(second.notice().isEmpty() && !second.failed());
        // One account request with the kept token, and no password sent.
        const QList<QJsonObject> sent = since(before);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("path").toString(), QStringLiteral("/me"));
        QCOMPARE(sent.first().value("headers").toObject().value("authorization").toString(),
                 QStringLiteral("Bearer ") + token);
        // Signed in again with the kept token, it is still the one kept.
        QCOMPARE(keyring.kept(), 1);
    }

    void offKeepsNothing()
    {
        ConfigHome home;
        {
            Session first(relay.base());
            QVERIFY(!first.keep()->on());
            SIGN_IN_DEMO(first);
        }
        QCOMPARE(keyring.kept(), 0);
        QVERIFY(keepMember(home).isUndefined());
        const qsizetype before = relay.log().size();
        Session second(relay.base());
        second.keep()->resume();
        QVERIFY(!second.busy() && !second.isSigned());
        QVERIFY(second.notice().isEmpty());
        QCOMPARE(relay.log().size(), before);
    }

    // Each way a kept sign-in ends deletes it; the next start is signed out and sends nothing
    // with the old token.
    void keptSignInEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("stillOn");
        QTest::newRow("the relay refuses it at the start") << "refused" << true;
        QTest::newRow("sign-out") << "sign-out" << false;
        QTest::newRow("the switch turned off while signed in") << "switch off" << false;
    }

    void keptSignInEnds()
    {
        QFETCH(QString, how);
        QFETCH(bool, stillOn);
        ConfigHome home;
        QString token;
        {
            Session first(relay.base());
            token = keepDemo(first);
            QCOMPARE(keyring.kept(), 1);
            if (how == "sign-out") {
                first.confirmLogout();
                first.answerLogout(0);
                QTRY_VERIFY(!first.isSigned());
                QCOMPARE(first.notice(), bye);
            } else if (how == "switch off") {
                QSignalSpy changed(first.keep(), &Keep::onChanged);
                first.keep()->setOn(false);
                QCOMPARE(changed.size(), 1);
                QVERIFY(first.isSigned());
            }
        }
        if (how == "refused") {
            // The relay ends the account's sign-ins, as its own expiry does.
            QCOMPARE(relay.control("expire", {{"name", "demo"}}).value("expired").toInt(), 1);
            const qsizetype before = relay.log().size();
            Session second(relay.base());
            second.keep()->resume();
            QTRY_VERIFY(!second.busy());
            QVERIFY(!second.isSigned());
            QCOMPARE(second.page(), Session::Page::Home);
            QCOMPARE(second.notice(), Keep::refusedNotice);
            QVERIFY(second.failed());
            QVERIFY(second.api().access.isEmpty());
            const QList<QJsonObject> sent = since(before);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.first().value("path").toString(), QStringLiteral("/me"));
            // The switch stays on for the sign-in that follows, which is kept in turn.
            QVERIFY(second.keep()->on());
            QCOMPARE(keyring.kept(), 0);
            SIGN_IN_DEMO(second);
            QCOMPARE(keyring.kept(), 1);
            Kept::erase();
        }
        QCOMPARE(keyring.kept(), 0);
        QCOMPARE(keepMember(home), stillOn ? QJsonValue(true) : QJsonValue(QJsonValue::Undefined));

        const qsizetype before = relay.log().size();
        Session third(relay.base());
        QCOMPARE(third.keep()->on(), stillOn);
        third.keep()->resume();
        QVERIFY(!third.busy() && !third.isSigned());
        QCOMPARE(relay.log().size(), before);
    }

    // Turned on in the account menu while signed in, the running sign-in is kept at once.
    void switchedOnWhileSignedIn()
    {
        ConfigHome home;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        QCOMPARE(keyring.kept(), 0);
        s.keep()->setOn(true);
        QVERIFY(s.keep()->on());
        std::string kept;
        QCOMPARE(keptFor(relay.base(), kept), Store::Found::Token);
        QCOMPARE(QString::fromStdString(kept), s.api().access);
    }

    // The last account signed in with the switch on is the one kept.
    void oneAccountKept()
    {
        ConfigHome home;
        {
            Session first(relay.base());
            QVERIFY(!keepDemo(first).isEmpty());
        }
        {
            Session second(relay.base());
            second.keep()->setOn(true);
            SIGN_IN(second, QStringLiteral("empty"), QStringLiteral("empty1234"));
        }
        QCOMPARE(keyring.kept(), 1);
        Session third(relay.base());
        third.keep()->resume();
        QTRY_VERIFY(third.isSigned());
        QCOMPARE(third.accountName(), QStringLiteral("empty"));
    }

    // A kept sign-in of another relay is never sent to this one.
    void anotherRelaysSignIn()
    {
        ConfigHome home;
        Relay other;
        {
            Session first(other.base());
            QVERIFY(!keepDemo(first).isEmpty());
        }
        const qsizetype before = relay.log().size();
        Session second(relay.base());
        second.keep()->resume();
        QVERIFY(!second.busy() && !second.isSigned());
        QCOMPARE(relay.log().size(), before);
    }

    // Every search of the launch tokens (provider-auth mode, deleting a profile's token, the
    // clean-up of tokens left by a locked keyring, the tests' own) finds nothing of the kept
    // sign-in, though it names the same account; and deleting the kept sign-in leaves them.
    void launchTokenSearchesNeverMeetIt()
    {
        ConfigHome home;
        Session s(relay.base());
        const QString token = keepDemo(s);
        QVERIFY(!token.isEmpty());
        const QString profile = s.profile();
        QCOMPARE(keyring.items(profile), 0);

        // Provider-auth with no launch token: nothing printed, though a sign-in is kept.
        const Ran none = providerAuth(profile);
        QCOMPARE(none.status, 1);
        QVERIFY(none.out.isEmpty());
        QVERIFY(!none.err.contains(token.toUtf8()));
        std::string launch;
        QCOMPARE(Store::read(profile.toStdString(), launch), Store::Found::Nothing);

        // With one: exactly the launch token.
        Launcher::save(QStringLiteral("lt_beside_a_kept_sign_in_0001"), profile);
        const Ran some = providerAuth(profile);
        QCOMPARE(some.status, 0);
        QCOMPARE(some.out, QByteArray("lt_beside_a_kept_sign_in_0001"));

        // The kept sign-in does not stop the launch token's deletion, nor goes with it.
        QVERIFY(Launcher::clear(profile));
        QCOMPARE(keyring.items(profile), 0);
        QCOMPARE(keyring.kept(), 1);

        // The clean-up of remembered profiles at a start, and the tests' own.
        Launcher::save(QStringLiteral("lt_beside_a_kept_sign_in_0002"), profile);
        QVERIFY(Preferences().setPending({profile}));
        {
            Session later(relay.base());
            QVERIFY(Preferences().pending().isEmpty());
        }
        relay.forgetLaunchTokens();
        QCOMPARE(keyring.items(profile), 0);
        QCOMPARE(keyring.kept(), 1);

        // And the other way round.
        Launcher::save(QStringLiteral("lt_beside_a_kept_sign_in_0003"), profile);
        QVERIFY(Kept::erase());
        QCOMPARE(keyring.kept(), 0);
        QCOMPARE(keyring.items(profile), 1);
        QVERIFY(Launcher::clear(profile));
    }

    // A locked keyring at the start: signed out, with the notice, nothing sent and no prompt; a
    // sign-in meanwhile works but is not kept; the switch turned off holds until the keyring can
    // delete what it kept.
    void lockedKeyring()
    {
        ConfigHome home;
        {
            Session first(relay.base());
            QVERIFY(!keepDemo(first).isEmpty());
        }
        PromptWatch watch;
        QVERIFY(watch.ready);
        QVERIFY2(keyring.lock(), keyring.error().constData());

        const qsizetype before = relay.log().size();
        Session second(relay.base());
        second.keep()->resume();
        QVERIFY(!second.busy() && !second.isSigned());
        QCOMPARE(second.notice(), Keep::lockedNotice);
        QCOMPARE(relay.log().size(), before);
        QCOMPARE(keyring.kept(), 1);

        // Signed in by hand with the switch on, the sign-in holds but cannot be kept.
        SIGN_IN_DEMO(second);
        QCOMPARE(second.notice(), Keep::unkeptLockedNotice);
        // Turned on anew while signed in, the same.
        second.keep()->setOn(false);
        QCOMPARE(keepMember(home), QJsonValue(false)); // what is kept is still to be deleted
        second.keep()->setOn(true);
        QVERIFY(!second.keep()->on());
        QCOMPARE(second.notice(), Keep::unkeptLockedNotice);
        QVERIFY(!watch.prompted());

        // Unlocked, the next start deletes what was kept and forgets the switch was ever used.
        QVERIFY2(keyring.unlock(), keyring.error().constData());
        {
            Session third(relay.base());
            third.keep()->resume();
            QVERIFY(!third.busy() && !third.isSigned());
        }
        QCOMPARE(keyring.kept(), 0);
        QVERIFY(keepMember(home).isUndefined());
        QVERIFY(!watch.prompted());

        // The watch sees a prompt when there is one: secret-tool unlocks what it looks up.
        QCOMPARE(Kept::save(relay.base().toStdString(), "kt_looked_up_by_secret_tool"),
                 Kept::Saved::Yes);
        QVERIFY(keyring.lock());
        outputOf(QStringLiteral("secret-tool"),
                 {QStringLiteral("lookup"), QStringLiteral("service"),
                  QString::fromLatin1(Kept::service)});
        QVERIFY(watch.prompted());
        QVERIFY(keyring.unlock());
    }

    // A relay that fails at the start (at login the network may still be coming up) keeps the
    // sign-in, and it is tried again until the relay answers.
    void triedAgainWhenTheRelayFails()
    {
        ConfigHome home;
        const Durations quick{300ms, 4000ms, 900000ms, 3};
        {
            Session first(relay.base(), quick);
            QVERIFY(!keepDemo(first).isEmpty());
        }
        relay.fault("/me", {{"status", 503}, {"times", 2}});
        Session second(relay.base(), quick);
        second.keep()->resume();
        QTRY_VERIFY(second.failed());
        QCOMPARE(keyring.kept(), 1);
        QTRY_VERIFY(second.isSigned());
        QCOMPARE(second.accountName(), QStringLiteral("demo"));
        QVERIFY(!second.failed());
        QCOMPARE(relay.count("/me"), 3);
    }
};

QTEST_GUILESS_MAIN(TestSessionKeep)
#include "test_session_keep.moc"
