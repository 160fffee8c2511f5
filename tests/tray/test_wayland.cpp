// The tray on Wayland (weston 10, scripts/hosts/weston.sh), where no client
// places its own windows: a click on the item opens the panel as a small window of its own that
// the compositor places, with the host's token handed on with the click; Escape closes it.
// sni-watcher stands in for the panel that would list the item. (Closing on the focus going
// elsewhere is the X11 tests' click outside, through the same rule.)
#include "session/Session.h"
#include "tests/support/Drive.h"
#include "tests/support/Processes.h"
#include "tests/support/Relay.h"
#include "ui/Shell.h"
#include "ui/tray/StatusItem.h"
#include "ui/tray/Tray.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

class TestWayland : public QObject
{
    Q_OBJECT

private:
    QProcess watcher;
    QQmlEngine engine;
    Relay relay;

    static QStringList listed()
    {
        QDBusInterface watch(QStringLiteral("org.kde.StatusNotifierWatcher"),
                             QStringLiteral("/StatusNotifierWatcher"),
                             QStringLiteral("org.kde.StatusNotifierWatcher"));
        return watch.property("RegisteredStatusNotifierItems").toStringList();
    }

    // A click on the item as a Wayland host reports it: with a token first where it has one,
    // and a point that says nothing a client could use.
    static void activate(const QString &service, const QString &token = {})
    {
        const QString iface = QStringLiteral("org.kde.StatusNotifierItem");
        if (!token.isEmpty()) {
            QDBusMessage give = QDBusMessage::createMethodCall(
                service, StatusItem::path, iface, QStringLiteral("ProvideXdgActivationToken"));
            give << token;
            QDBusConnection::sessionBus().asyncCall(give);
        }
        QDBusMessage call = QDBusMessage::createMethodCall(service, StatusItem::path, iface,
                                                           QStringLiteral("Activate"));
        call << 0 << 0;
        QDBusConnection::sessionBus().asyncCall(call);
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        Shell::applyLook();
        QVERIFY2(startWatcher(watcher), "LUMORA_SNI_WATCHER names the sni-watcher program");
    }

    void cleanupTestCase()
    {
        watcher.terminate();
        watcher.waitForFinished();
    }

    void panel()
    {
        QVERIFY(Tray::wayland());
        QVERIFY(Tray::available());
        Session session(relay.base());
        QVERIFY(signInAs(session, QStringLiteral("demo"), QStringLiteral("demo1234")));
        Tray tray(session, engine);
        QVERIFY(tray.item());
        const QString service = tray.item()->service();
        QTRY_VERIFY(listed().contains(service) || listed().contains(service + StatusItem::path));

        // A click opens the panel, placed and focused by the compositor.
        QSignalSpy clicks(tray.item(), &StatusItem::activated);
        activate(service, QStringLiteral("token-from-the-host"));
        QTRY_COMPARE(clicks.count(), 1);
        // The host's token travels with its click.
        QCOMPARE(clicks.constFirst().at(1).toByteArray(), QByteArray("token-from-the-host"));
        QQuickWindow *panel = tray.panel();
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        // A compositor composites: the panel floats on its own shadow, placed by the compositor.
        QVERIFY(panel->property("shadow").toBool());
        QCOMPARE(panel->width(), 300 + 2 * panel->property("margin").toInt());

        // Escape closes it.
        QTest::keyClick(static_cast<QWindow *>(panel), Qt::Key_Escape);
        QTRY_VERIFY(!panel->isVisible());

        // A click on the item while it is open closes it, the next opens it again.
        activate(service);
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        activate(service);
        QTRY_VERIFY(!panel->isVisible());

        // And the next click opens it once more (the blur rule lets a later click through).
        tray.setBlurClick(std::chrono::milliseconds(0));
        activate(service);
        QTRY_VERIFY(panel->isVisible());
        tray.hidePanel();
    }
};

QTEST_MAIN(TestWayland)
#include "test_wayland.moc"
