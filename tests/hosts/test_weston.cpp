// Lumora on weston 10 (scripts/hosts/weston.sh), a Wayland compositor without xdg-activation: the
// window is shown, again from the tray, from minimised and for a later start, with or without a
// token, and nothing of it reaches stderr (Qt's "Wayland does not support
// QWindow::requestActivate()" among others).
#include "app/LumoraApp.h"
#include "session/Session.h"
#include "tests/support/Processes.h"
#include "tests/support/Relay.h"
#include "ui/Shell.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QQuickWindow>
#include <QtTest>

namespace {

QStringList said;

void keep(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    said << QString::fromLatin1(context.category ? context.category : "") + u' ' + text;
}

} // namespace

class TestWeston : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland")); }

    // The shell in this process: every way of bringing the window forward shows it, and Qt says
    // nothing about it.
    void shown()
    {
        Relay relay;
        LumoraApp app(std::make_unique<Session>(relay.base()));
        QQuickWindow *window = app.window();
        said.clear();
        const auto previous = qInstallMessageHandler(keep);
        app.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!Shell::instance()->waylandActivation());

        window->hide();
        QTRY_VERIFY(!window->isExposed());
        app.activate(QString(), QStringLiteral("a-token-this-compositor-never-made"));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->showMinimized();
        app.activate(QStringLiteral("wallet"));
        QTRY_VERIFY(window->isVisible() && window->isExposed());
        Shell::instance()->offerToken(QStringLiteral("offered"));
        QVERIFY(Shell::instance()->openWindow(QStringLiteral("main")));
        QVERIFY(window->isVisible());
        // Frames are drawn in between (the first after each showing).
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        QVERIFY(frames.wait(10000));
        qInstallMessageHandler(previous);
        QVERIFY2(said.isEmpty(), qPrintable(said.join(u'\n')));
    }

    // The real program: a later start asks it to show its window and ends, and the first one
    // writes nothing on stderr.
    void secondStart()
    {
        QProcess first;
        first.setProcessChannelMode(QProcess::SeparateChannels);
        first.start(qEnvironmentVariable("LUMORA_BIN"), {});
        QVERIFY(first.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                     QStringLiteral("app.lumora.Lumora")),
                                 20000);
        for (int again = 0; again < 2; ++again) {
            QProcess second;
            second.start(qEnvironmentVariable("LUMORA_BIN"), {});
            const Ran ran = finishWithin(second, 30000);
            QCOMPARE(ran.status, 0);
            QCOMPARE(ran.err, QByteArray());
        }
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.readAllStandardError(), QByteArray());
    }
};

QTEST_MAIN(TestWeston)
#include "test_weston.moc"
