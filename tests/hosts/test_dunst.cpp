// Lumora's notifications in a real notification server: dunst 1.9 on the throwaway desktop's X
// display and private bus. A credit notification arrives with its action "充值", and choosing it in
// dunst's menu of actions (dunstctl context) shows the wallet page of the window, which was hidden.
// dunst shows that menu through an external picker (dmenu); the picker here is a small script that
// chooses the line of "充值", as the user would, and keeps what dunst offered for the test to read.
#include "app/LumoraApp.h"
#include "session/Session.h"
#include "tests/support/Drive.h"
#include "tests/support/Processes.h"
#include "tests/support/Relay.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString dunstCommands = QStringLiteral("org.dunstproject.cmd0");

uint dunstCount(const char *property)
{
    QDBusInterface dunst(QStringLiteral("org.freedesktop.Notifications"),
                         QStringLiteral("/org/freedesktop/Notifications"), dunstCommands);
    return dunst.property(property).toUInt();
}

} // namespace

class TestDunst : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir scratch;
    std::unique_ptr<Child> dunst;

    QString menuOffered() const
    {
        QFile file(scratch.filePath(QStringLiteral("offered")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(scratch.isValid());
        const QString picker = scratch.filePath(QStringLiteral("pick"));
        QFile script(picker);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ntee \"$(dirname \"$0\")/offered\" | grep -m1 '^#充值 '\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // dunst's own defaults but for the picker; nothing of the machine's configuration.
        QFile config(scratch.filePath(QStringLiteral("dunstrc")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("[global]\n    dmenu = " + picker.toUtf8() + "\n");
        config.close();

        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        QVERIFY(!bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")));
        dunst = std::make_unique<Child>(QStringLiteral("dunst"),
                                        QStringList{QStringLiteral("-config"), config.fileName()});
        QVERIFY(dunst->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(
            bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")), 10000);
        const uint pid = bus->servicePid(QStringLiteral("org.freedesktop.Notifications"));
        QCOMPARE(qint64(pid), dunst->processId());
    }

    void cleanupTestCase() { dunst.reset(); }

    void action()
    {
        Relay relay;
        const qint64 unit = 10000;
        relay.patchAccount("demo", {{"total", 1000 * unit}, {"credit", 900 * unit}});
        const Durations quick{std::chrono::milliseconds(150), std::chrono::milliseconds(150)};
        LumoraApp app(std::make_unique<Session>(relay.base(), quick));
        QVERIFY(signInAs(app.session(), "demo", "demo1234"));
        const int from = relay.count("/me");
        QTRY_VERIFY_WITH_TIMEOUT(relay.count("/me") >= from + 2, 15000);
        QCOMPARE(dunstCount("displayedLength"), 0u);
        relay.patchAccount("demo", {{"credit", 150 * unit}});
        QTRY_COMPARE_WITH_TIMEOUT(dunstCount("displayedLength"), 1u, 15000);
        QVERIFY(!app.window()->isVisible());

        // The user opens dunst's menu of actions and chooses "充值" there.
        QCOMPARE(outputOf(QStringLiteral("dunstctl"), {QStringLiteral("context")}), QString());
        QTRY_VERIFY(!menuOffered().isEmpty());
        // One line per action: its label, the notification's summary, its id and key.
        QVERIFY2(menuOffered().contains(QRegularExpression(
                     QStringLiteral("^#充值 \\(剩余积分不足 20%\\) \\[\\d+,wallet\\]$"),
                     QRegularExpression::MultilineOption)),
                 qPrintable(menuOffered()));
        QTRY_VERIFY_WITH_TIMEOUT(app.window()->isVisible(), 10000);
        QCOMPARE(app.session().page(), Session::Page::Wallet);
        QTRY_VERIFY(app.window()->isActive());
    }
};

QTEST_MAIN(TestDunst)
#include "test_dunst.moc"
