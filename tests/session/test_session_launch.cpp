// Launching Codex and the line test through the session, against the development relay over
// real HTTP and the real Secret Service. Codex is the pinned command-line tool; its desktop
// application, which Linux does not have, is a desktop entry whose program records how it was
// started, and the terminal is a recorder too.
#include "launcher/Store.h"
#include "launcher/Texts.h"
#include "session/Texts.h"
#include "tests/session/SessionFixture.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Fixture;

class TestSessionLaunch : public SessionTest
{
    Q_OBJECT

private slots:
    void startRefuses_data()
    {
        QTest::addColumn<QJsonObject>("members");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("notice");

        const QString changed = Texts::Session::changed;
        QTest::newRow("credit used up") << QJsonObject{{"credit", 0}} << false << changed;
        QTest::newRow("default model changed")
            << QJsonObject{{"model", "gpt-6.2-sol"}} << false << changed;
        QTest::newRow("nothing granted any more") << QJsonObject{{"total", 0}} << false << changed;
        QTest::newRow("desktop application open")
            << QJsonObject() << true << Texts::Session::codexRunning;
    }

    void startRefuses()
    {
        QFETCH(QJsonObject, members);
        QFETCH(bool, running);
        QFETCH(QString, notice);

        Machine machine;
        machine.install();
        if (running) machine.openDesktop();
        if (QTest::currentTestFailed()) return;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        if (!members.isEmpty()) relay.patchAccount("demo", members);

        s.launch().runDesktop();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 10000);
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), notice);
        QCOMPARE(relay.count("/me"), 1);
        QCOMPARE(relay.count("/launch"), 0);
        QVERIFY(machine.untouched(s.profile()));
    }

    void desktopLaunch()
    {
        Machine machine;
        machine.install();
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QString profile = s.profile();

        s.launch().runDesktop();
        QVERIFY(s.busy());
        s.launch().runLineTest(); // dropped: one session task at a time
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QCOMPARE(s.notice(), Texts::Session::launchSent);
        QCOMPARE(relay.count("/probe"), 0);

        const QList<QJsonObject> launches = relay.requests("/launch");
        QCOMPARE(launches.size(), 1);
        QCOMPARE(bodyOf(launches[0]), (QJsonObject{{"model", "gpt-6.3-astra"}}));
        QCOMPARE(relay.count("/me"), 1); // re-read before, not after the launch
        const auto token = Store::lookup(profile.toStdString());
        QVERIFY(token.has_value());
        QVERIFY(QString::fromStdString(*token).startsWith("lt_"));
        const QString folder = machine.profileFolder(profile);
        QVERIFY(QFileInfo::exists(folder + "/config.toml"));
        QVERIFY(QFileInfo::exists(folder + "/ferrow-models.json"));
        QTRY_COMPARE(readFile(machine.desktopLog()), QFile::encodeName(folder));
    }

    void terminalLaunch()
    {
        Machine machine;
        machine.install();
        machine.openDesktop(); // Terminal mode does not care
        if (QTest::currentTestFailed()) return;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        QSignalSpy asked(&s.launch(), &LaunchFlow::folderAsked);

        // Cancelled: no task, the notice stays.
        s.setNotice("kept");
        s.launch().terminal();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0][0].toString(), Texts::Session::folderAccept);
        s.launch().answerFolder(QUrl());
        QVERIFY(!s.busy());
        QCOMPARE(s.notice(), QStringLiteral("kept"));

        const QString project = machine.at("project one");
        QVERIFY(QDir().mkpath(project));
        s.launch().terminal();
        s.launch().answerFolder(QUrl::fromLocalFile(project));
        QVERIFY(s.busy());
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QCOMPARE(s.notice(), Texts::Session::launchSent);
        QCOMPARE(relay.count("/launch"), 1);
        const QString folder = machine.profileFolder(s.profile());
        QTRY_COMPARE(readFile(machine.terminalLog()),
                     "-e\n" + QFile::encodeName(folder) + "/Open.command\n");
        QVERIFY(readFile(folder + "/Open.command").contains(QFile::encodeName(project)));
        QVERIFY(Store::lookup(s.profile().toStdString()).has_value());
        QVERIFY(!QFileInfo::exists(machine.desktopLog()));
    }

    // A project folder whose name is not UTF-8, handed over as the folder chooser gives it (a
    // file URL with the raw bytes escaped), is refused with the notice; the relay grants
    // nothing and no terminal opens.
    void terminalFolderNotUtf8()
    {
        Machine machine;
        machine.install();
        if (QTest::currentTestFailed()) return;
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QByteArray native = QFile::encodeName(machine.scratch.path()) + "/caf\xe9";
        QVERIFY(::mkdir(native.constData(), 0700) == 0);
        const auto remove = qScopeGuard([&native] { ::rmdir(native.constData()); });

        s.launch().terminal();
        s.launch().answerFolder(QUrl::fromEncoded("file://" + native.toPercentEncoding("/")));
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), Texts::Launcher::folderNotUtf8);
        QCOMPARE(relay.count("/launch"), 0);
        QVERIFY(!QFileInfo::exists(machine.terminalLog()));
    }

    void lineTest()
    {
        Machine machine;
        machine.install();
        machine.openDesktop(); // the line test does not care either
        if (QTest::currentTestFailed()) return;
        Session s(relay.base());
        SIGN_IN_DEMO(s);

        s.launch().runLineTest();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 30000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QCOMPARE(s.notice(), Texts::Session::linePassed);
        const QList<QJsonObject> probes = relay.requests("/probe");
        QCOMPARE(probes.size(), 1);
        QCOMPARE(bodyOf(probes[0]), (QJsonObject{{"model", "gpt-6.3-astra"}}));
        const QList<QJsonObject> streamed = relay.requests("/v1/responses");
        QCOMPARE(streamed.size(), 1);
        QVERIFY(streamed[0].value("launchToken").toString().startsWith("lt_"));
        QCOMPARE(relay.count("/me"), 2); // re-read before and after
        QCOMPARE(relay.count("/launch"), 0);
        QVERIFY(!Store::lookup(s.profile().toStdString()).has_value());
        QVERIFY(!QFileInfo::exists(machine.profileFolder(s.profile())));
    }

    void noLaunchToken_data()
    {
        QTest::addColumn<bool>("test");
        QTest::newRow("launch") << false;
        QTest::newRow("line test") << true;
    }

    void noLaunchToken()
    {
        QFETCH(bool, test);
        Machine machine;
        machine.install();
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        relay.fault(test ? "/probe" : "/launch", {{"omit", QJsonArray{"token"}}});

        test ? s.launch().runLineTest() : s.launch().runDesktop();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 10000);
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), Texts::Session::noLaunchGrant);
        QCOMPARE(relay.count("/v1/responses"), 0);
        QVERIFY(machine.untouched(s.profile()));
    }

    void launchOriginal()
    {
        Machine machine;
        machine.install();
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        s.setNotice("earlier");

        s.launch().launchOriginal();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 10000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QCOMPARE(s.notice(), QString());
        QTRY_COMPARE(readFile(machine.desktopLog()), QByteArray("unset"));
        QCOMPARE(relay.log().size(), 1); // the sign-in only: the relay is not asked

        machine.openDesktop();
        if (QTest::currentTestFailed()) return;
        s.launch().launchOriginal();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 10000);
        QVERIFY(s.failed());
        QCOMPARE(s.notice(), Texts::Launcher::codexRunning);
    }

    // Signing out while the relay is granting a launch: nothing is stored and Codex is not
    // started for the account that left.
    void signOutDuringLaunch()
    {
        Machine machine;
        machine.install();
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QString profile = s.profile();
        relay.fault("/launch", {{"delay", 800}});

        s.launch().runDesktop();
        QTRY_COMPARE(relay.count("/launch"), 1);
        QCoro::waitFor(s.signOut());
        QCOMPARE(s.notice(), bye);
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 10000);
        QSignalSpy notice(&s, &Session::noticeChanged);
        QVERIFY(!notice.wait(1600)); // long past the late grant
        QCOMPARE(s.notice(), bye);
        QVERIFY(!s.failed());
        QVERIFY(!Store::lookup(profile.toStdString()).has_value());
        QVERIFY(!QFileInfo::exists(machine.profileFolder(profile)));
        QVERIFY(!QFileInfo::exists(machine.desktopLog()));
    }

    // The account record lost its id after a launch (a relay reply without "id"): sign-out still
    // deletes the launch token that was stored for the account.
    void signOutClearsStoredToken()
    {
        Machine machine;
        machine.install();
        Session s(relay.base());
        SIGN_IN_DEMO(s);
        const QString profile = s.profile();
        s.launch().runDesktop();
        QTRY_VERIFY_WITH_TIMEOUT(!s.busy(), 60000);
        QVERIFY2(!s.failed(), qPrintable(s.notice()));
        QVERIFY(Store::lookup(profile.toStdString()).has_value());

        relay.fault("/me", {{"omit", QJsonArray{"id"}}});
        s.runRefresh();
        QTRY_VERIFY(!s.busy());
        QVERIFY(s.profile() != profile);

        QCoro::waitFor(s.signOut());
        QVERIFY(!Store::lookup(profile.toStdString()).has_value());
        QVERIFY(!Store::lookup(s.profile().toStdString()).has_value());
    }
};

// No graphical application is needed, as the desktop application and the terminal are separate
// recorder programs.
QTEST_GUILESS_MAIN(TestSessionLaunch)
#include "test_session_launch.moc"
