// The desktop portal's settings as the program reads them: reduce motion (the portal's own
// setting, else GNOME's) and the colour scheme, at start and on change, from current and older
// portals, from a portal that comes back, and from none; and the start, whose first frame does
// not wait for the portal. A stand-in portal process answers in place of the desktop's.
#include "session/Session.h"
#include "tests/support/PortalMain.h"
#include "tests/support/Relay.h"
#include "tests/support/Scene.h"
#include "ui/Portal.h"
#include "ui/Shell.h"
#include "ui/art/Motion.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

namespace {

using namespace PortalNames;

QVariant number(uint value)
{
    return QVariant::fromValue(value);
}

} // namespace

class TestPortal : public QObject
{
    Q_OBJECT

private:
    QDBusConnection bus = QDBusConnection::sessionBus();
    QQmlEngine engine;
    std::unique_ptr<PortalStandIn> desktop;

private slots:
    void initTestCase()
    {
        Shell::applyLook();
        Shell::prepare(&engine);
        QVERIFY(bus.isConnected());
        desktop = std::make_unique<PortalStandIn>(QString(Portal::service),
                                                  QList<PortalStandIn::Setting>{
                                                      {appearance, reducedMotion, number(1)},
                                                      {appearance, colorScheme, number(2)},
                                                  });
        QVERIFY(desktop->running());
    }

    void cleanup() { desktop->clear(); }

    // First, while the program's own portal reader is yet to be made: the main window draws
    // while the portal keeps its answers back, and takes them when they come.
    void firstFrameDoesNotWait()
    {
        desktop->hold();
        Relay relay;
        Session session(relay.base());
        std::unique_ptr<QQuickWindow> window = Scene::mainWindow(engine, session);
        QVERIFY(window);
        QSignalSpy frames(window.get(), &QQuickWindow::frameSwapped);
        window->show();
        QVERIFY(frames.wait());

        // The window has drawn with the settings asked for and not answered: motion on, no
        // colour preference.
        QTRY_VERIFY(desktop->held() > 0);
        QVERIFY(!Motion::instance()->reduce());
        QCOMPARE(Portal::instance()->colorScheme(), Portal::Scheme::None);

        desktop->release();
        QTRY_VERIFY(Motion::instance()->reduce());
        QTRY_COMPARE(Portal::instance()->colorScheme(), Portal::Scheme::Light);
        // And it follows the desktop from then on.
        desktop->change(appearance, reducedMotion, number(0));
        QTRY_VERIFY(!Motion::instance()->reduce());
    }

    void atStart_data()
    {
        QTest::addColumn<uint>("version");        // of the portal; 0: none on the bus
        QTest::addColumn<QVariant>("reduced");    // appearance reduced-motion, if present
        QTest::addColumn<QVariant>("animations"); // GNOME enable-animations, if present
        QTest::addColumn<QVariant>("scheme");     // appearance color-scheme, if present
        QTest::addColumn<bool>("reduce");
        QTest::addColumn<Portal::Scheme>("colours");
        const QVariant none;
        using S = Portal::Scheme;
        QTest::newRow("no portal") << 0u << none << none << none << false << S::None;
        QTest::newRow("portal without any") << 2u << none << none << none << false << S::None;
        QTest::newRow("reduced") << 2u << number(1) << none << none << true << S::None;
        QTest::newRow("no motion preference")
            << 2u << number(0) << none << none << false << S::None;
        QTest::newRow("animations off") << 2u << none << QVariant(false) << none << true << S::None;
        QTest::newRow("animations on") << 2u << none << QVariant(true) << none << false << S::None;
        QTest::newRow("appearance wins over animations off")
            << 2u << number(0) << QVariant(false) << none << false << S::None;
        QTest::newRow("appearance wins over animations on")
            << 2u << number(1) << QVariant(true) << none << true << S::None;
        QTest::newRow("prefers dark") << 2u << none << none << number(1) << false << S::Dark;
        QTest::newRow("prefers light") << 2u << none << none << number(2) << false << S::Light;
        QTest::newRow("no colour preference")
            << 2u << none << none << number(0) << false << S::None;
        QTest::newRow("unknown colour") << 2u << none << none << number(7) << false << S::None;
        QTest::newRow("both") << 2u << number(1) << none << number(1) << true << S::Dark;
        QTest::newRow("older portal") << 1u << number(1) << none << number(2) << true << S::Light;
        QTest::newRow("older portal, animations off")
            << 1u << none << QVariant(false) << number(1) << true << S::Dark;
    }
    void atStart()
    {
        QFETCH(uint, version);
        QFETCH(QVariant, reduced);
        QFETCH(QVariant, animations);
        QFETCH(QVariant, scheme);
        QFETCH(bool, reduce);
        QFETCH(Portal::Scheme, colours);

        if (version) desktop->setVersion(version);
        if (reduced.isValid()) desktop->preset(appearance, reducedMotion, reduced);
        if (animations.isValid()) desktop->preset(gnome, enableAnimations, animations);
        if (scheme.isValid()) desktop->preset(appearance, colorScheme, scheme);
        Portal portal(bus, version ? QString(Portal::service)
                                   : QStringLiteral("org.freedesktop.portal.Absent"));
        QSignalSpy answered(&portal, &Portal::answered);
        QVERIFY(answered.wait());
        QCOMPARE(portal.reduceMotion(), reduce);
        QCOMPARE(portal.colorScheme(), colours);
    }

    void followsChanges()
    {
        Portal portal(bus);
        QSignalSpy answered(&portal, &Portal::answered);
        QVERIFY(answered.wait());
        QSignalSpy motion(&portal, &Portal::reduceMotionChanged);
        QSignalSpy colours(&portal, &Portal::colorSchemeChanged);

        desktop->change(appearance, reducedMotion, number(1));
        QTRY_VERIFY(portal.reduceMotion());
        // With the portal's own setting present, GNOME's no longer decides.
        desktop->change(gnome, enableAnimations, QVariant(true));
        desktop->change(appearance, colorScheme, number(1));
        QTRY_COMPARE(portal.colorScheme(), Portal::Scheme::Dark);
        QVERIFY(portal.reduceMotion());
        desktop->change(appearance, reducedMotion, number(0));
        QTRY_VERIFY(!portal.reduceMotion());
        desktop->change(appearance, colorScheme, number(2));
        QTRY_COMPARE(portal.colorScheme(), Portal::Scheme::Light);
        desktop->change(appearance, colorScheme, number(0));
        QTRY_COMPARE(portal.colorScheme(), Portal::Scheme::None);
        QCOMPARE(motion.count(), 2);
        QCOMPARE(colours.count(), 3);
    }

    void followsGnome()
    {
        desktop->preset(gnome, enableAnimations, QVariant(true));
        Portal portal(bus);
        QSignalSpy answered(&portal, &Portal::answered);
        QVERIFY(answered.wait());
        QVERIFY(!portal.reduceMotion());
        desktop->change(gnome, enableAnimations, QVariant(false));
        QTRY_VERIFY(portal.reduceMotion());
        // Once the portal's own setting turns up, it decides.
        desktop->change(appearance, reducedMotion, number(0));
        QTRY_VERIFY(!portal.reduceMotion());
        desktop->change(gnome, enableAnimations, QVariant(false));
        // Signals come in order: with the colour seen, the animations' change has come too.
        desktop->change(appearance, colorScheme, number(1));
        QTRY_COMPARE(portal.colorScheme(), Portal::Scheme::Dark);
        QVERIFY(!portal.reduceMotion());
    }

    // A portal that leaves the bus and comes back (restarted, or another desktop's) is read anew.
    void readsAPortalThatComesBack()
    {
        const QString name = QStringLiteral("org.lumora.test.ReturningPortal");
        auto first =
            std::make_unique<PortalStandIn>(name, QList<PortalStandIn::Setting>{
                                                      {appearance, reducedMotion, number(1)},
                                                      {appearance, colorScheme, number(1)},
                                                  });
        QVERIFY(first->running());
        Portal portal(bus, name);
        QSignalSpy answered(&portal, &Portal::answered);
        QVERIFY(answered.wait());
        QVERIFY(portal.reduceMotion());
        QCOMPARE(portal.colorScheme(), Portal::Scheme::Dark);

        first.reset();
        PortalStandIn second(name, {
                                       {gnome, enableAnimations, QVariant(true)},
                                       {appearance, colorScheme, number(2)},
                                   });
        QVERIFY(second.running());
        QTRY_COMPARE(answered.count(), 2);
        QVERIFY(!portal.reduceMotion());
        QCOMPARE(portal.colorScheme(), Portal::Scheme::Light);
    }
};

LUMORA_PORTAL_TEST_MAIN(TestPortal)
#include "test_portal.moc"
