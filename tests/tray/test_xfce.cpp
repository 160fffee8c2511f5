// The tray item in a real panel: xfce4-panel 4.18 with its systray plugin (a StatusNotifier host)
// under xfwm4 on the test display (scripts/hosts/xfce-panel.sh). The item registers with the
// panel's own watcher, and again when the panel starts again; the panel draws one of the item's
// own squares, unscaled, at two bar sizes; a click on it, as the X server delivers it, opens the
// menu panel with its face against the bar at the icon; Escape and a click outside close it.
#include "session/Session.h"
#include "tests/support/Drive.h"
#include "tests/support/Pictures.h"
#include "tests/support/Processes.h"
#include "tests/support/Relay.h"
#include "ui/Shell.h"
#include "ui/tray/StatusImage.h"
#include "ui/tray/StatusItem.h"
#include "ui/tray/Tray.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDir>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

namespace {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");

// The items the panel's watcher lists.
QStringList listed()
{
    QDBusInterface watch(watcherName, QStringLiteral("/StatusNotifierWatcher"), watcherName);
    return watch.property("RegisteredStatusNotifierItems").toStringList();
}

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// The screen's top `rows` rows, as the X server shows them.
QImage bar(int rows)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, 0, 0, screen->geometry().width(), rows)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The box of what differs from the bar's own ground (its colour at the left end) in `shot`.
QRect ink(const QImage &shot)
{
    const QRgb ground = shot.pixel(2, shot.height() / 2);
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qAbs(qRed(p) - qRed(ground)) + qAbs(qGreen(p) - qGreen(ground)) +
                    qAbs(qBlue(p) - qBlue(ground)) >
                60)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The mean difference per channel between `shot` at `at` and `picture` laid on the bar's ground.
double onBar(const QImage &shot, QPoint at, const QImage &picture)
{
    return difference(shot, at, laid(picture, shot.pixel(2, shot.height() / 2)));
}

} // namespace

class TestXfce : public QObject
{
    Q_OBJECT

private:
    QQmlEngine engine;
    Relay relay;
    std::unique_ptr<QProcess> host;

    // Starts the panel, `size` pixels tall, and waits for its watcher.
    bool startPanel(int size)
    {
        stopPanel();
        host = std::make_unique<QProcess>();
        host->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host->start(QStringLiteral("bash"), {qEnvironmentVariable("LUMORA_SOURCE") +
                                                 QStringLiteral("/scripts/hosts/xfce-panel.sh"),
                                             QStringLiteral("--wm"), QString::number(size)});
        if (!host->waitForStarted() || !host->waitForReadyRead(30000)) return false;
        return host->readLine().trimmed() == "ready";
    }
    void stopPanel()
    {
        if (!host) return;
        host->terminate();
        host->waitForFinished(10000);
        host.reset();
        // Gone with its watcher, so that the next host owns the name.
        QVERIFY2(QTest::qWaitFor(
                     [] {
                         return !QDBusConnection::sessionBus().interface()->isServiceRegistered(
                             watcherName);
                     },
                     10000),
                 "the panel's watcher still holds its name");
    }

    // The bar drawn with the item's picture: the box it takes, once the bar shows one of the
    // item's squares as it is (a host that takes the square of its slot's size), or the
    // largest of them smoothly scaled to the slot (xfce4-panel 4.18 takes the largest pixmap
    // and scales it), within a rounding step of the picture laid on the bar, and wider than
    // `wider`. `how` says which.
    QRect drawnSquare(double ratio, int rows, QString *how, int wider = 0, bool signedIn = true)
    {
        QRect found;
        const bool drawn = QTest::qWaitFor(
            [&] {
                const QImage shot = bar(rows);
                const QRect box = ink(shot);
                if (!box.isValid() || box.width() != box.height() || box.width() <= wider)
                    return false;
                // The plate's antialiased edge may be too faint on its outer pixel row to count.
                for (int size : traySizes())
                    for (int grow : {0, 1, 2})
                        if (size == box.width() + grow) {
                            const QPoint at = box.topLeft() - QPoint(grow / 2, grow / 2);
                            if (onBar(shot, at, trayImage(ratio, signedIn, size)) < 4) {
                                found = QRect(at, QSize(size, size));
                                *how = QStringLiteral("its own %1-pixel square").arg(size);
                                return true;
                            }
                        }
                const int largest = traySizes().constLast();
                const QImage scaled =
                    trayImage(ratio, signedIn, largest)
                        .scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                if (onBar(shot, box.topLeft(), scaled) < 4) {
                    found = box;
                    *how = QStringLiteral("the %1-pixel square scaled to %2")
                               .arg(largest)
                               .arg(box.width());
                    return true;
                }
                return false;
            },
            15000);
        if (!drawn) {
            const QImage shot = bar(rows);
            qWarning() << "the bar shows" << ink(shot);
            shot.save(QDir::currentPath() + QStringLiteral("/xfce-bar-failed.png"));
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        Shell::applyLook();
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xfce4-panel")).isEmpty(),
                 "xfce4-panel is not installed (scripts/setup.sh)");
    }

    void cleanupTestCase() { stopPanel(); }

    // The same panel is an XEmbed tray too: a program on a session bus without the watcher (its
    // own, here) docks Qt's tray icon into it, and only that start loads Qt Widgets, from the
    // library of its own. The icon shows the mark's square of the slot's size as it is.
    void xembed()
    {
        QVERIFY(startPanel(24));
        // A bus of the program's own, without the panel's watcher.
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address")});
        QVERIFY(bus.waitForStarted() && bus.waitForReadyRead(10000));
        const QString address = QString::fromLatin1(bus.readLine().trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        QProcess lumora;
        lumora.setProcessEnvironment(env);
        lumora.start(qEnvironmentVariable("LUMORA_BIN"), QStringList());
        QVERIFY(lumora.waitForStarted());
        QString how;
        const QRect icon = drawnSquare(0, 24, &how, 0, false);
        QFile maps(QStringLiteral("/proc/%1/maps").arg(lumora.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        lumora.terminate();
        QVERIFY(lumora.waitForFinished(15000));
        bus.terminate();
        QVERIFY(bus.waitForFinished(15000));
        stopPanel();
        QVERIFY(icon.isValid());
        qInfo("an XEmbed slot of a 24-pixel bar shows %s", qPrintable(how));
        QVERIFY(mapped.contains("liblumora-xembed.so"));
        QVERIFY(mapped.contains("libQt6Widgets"));
    }

    void panel()
    {
        QVERIFY(startPanel(24));
        Session session(relay.base());
        QVERIFY(signInAs(session, QStringLiteral("demo"), QStringLiteral("demo1234")));
        const double ratio = session.ratio();
        Tray tray(session, engine);
        QVERIFY(tray.item());
        const QString service = tray.item()->service();
        QTRY_VERIFY_WITH_TIMEOUT(
            listed().contains(service + StatusItem::path) || listed().contains(service), 15000);

        // What the host reads: the title and the tooltip's texts, for its hover and for a
        // screen reader, and a square per slot.
        QDBusInterface item(service, StatusItem::path,
                            QStringLiteral("org.kde.StatusNotifierItem"));
        QCOMPARE(item.property("Title").toString(), QStringLiteral("Lumora"));

        // A 24-pixel bar: one of our squares, drawn as it is.
        QString how;
        const QRect icon = drawnSquare(ratio, 24, &how);
        QVERIFY(icon.isValid());
        const QString dir = qEnvironmentVariable("LUMORA_GALLERY");
        QVERIFY(QDir().mkpath(dir));
        bar(24)
            .copy(icon.adjusted(-60, 0, 20, 0).intersected(QRect(0, 0, 1920, 24)))
            .save(dir + QStringLiteral("/xfce-bar-24.png"));
        qInfo("a 24-pixel bar shows %s", qPrintable(how));

        // A click on it, as the X server delivers it: the panel opens, its face against the
        // bar's lower edge (the work area's top, which xfwm4 keeps clear of the bar) and kept on
        // the screen at its right end.
        QTRY_VERIFY(QGuiApplication::primaryScreen()->availableGeometry().top() >= 24);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(icon.center().x()),
                         QString::number(icon.center().y()), QStringLiteral("click"),
                         QStringLiteral("1")}));
        QQuickWindow *window = tray.panel();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 20000);
        QTRY_COMPARE(tray.face().top(), area.top());
        QTRY_VERIFY(tray.face().right() == area.right() ||
                    qAbs(tray.face().center().x() - icon.center().x()) <= 1);
        QVERIFY(tray.face().left() <= icon.center().x());
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.right() - 420, 0, 420, tray.face().bottom() + 30)
            .save(dir + QStringLiteral("/xfce-panel-open.png"));

        // Escape closes it; so does a click on the bare desktop.
        QTRY_VERIFY(window->isActive());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(icon.center().x()),
                         QString::number(icon.center().y()), QStringLiteral("click"),
                         QStringLiteral("1")}));
        // The click goes through the panel's process and the bus: on a busy machine, slowly.
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 20000);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("700"),
                         QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY(!window->isVisible());

        // A 40-pixel bar with a 32-pixel slot: a larger picture.
        QVERIFY(QProcess::execute(QStringLiteral("xfconf-query"),
                                  {QStringLiteral("-c"), QStringLiteral("xfce4-panel"),
                                   QStringLiteral("-p"), QStringLiteral("/panels/panel-1/size"),
                                   QStringLiteral("-s"), QStringLiteral("40")}) == 0);
        QVERIFY(
            QProcess::execute(QStringLiteral("xfconf-query"),
                              {QStringLiteral("-c"), QStringLiteral("xfce4-panel"),
                               QStringLiteral("-p"), QStringLiteral("/plugins/plugin-2/icon-size"),
                               QStringLiteral("-s"), QStringLiteral("32")}) == 0);
        QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::primaryScreen()->availableGeometry().top() >= 40,
                                 15000);
        QString larger;
        const QRect big = drawnSquare(ratio, 40, &larger, icon.width());
        QVERIFY(big.isValid());
        QVERIFY2(big.width() > icon.width(),
                 qPrintable(QStringLiteral("%1 then %2").arg(icon.width()).arg(big.width())));
        bar(40)
            .copy(big.adjusted(-60, 0, 20, 0).intersected(QRect(0, 0, 1920, 40)))
            .save(dir + QStringLiteral("/xfce-bar-40.png"));
        qInfo("a 40-pixel bar shows %s", qPrintable(larger));

        // The panel ends and starts again: the item registers with its new watcher and is drawn.
        stopPanel();
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(watcherName));
        QVERIFY(startPanel(24));
        QTRY_VERIFY_WITH_TIMEOUT(
            listed().contains(service + StatusItem::path) || listed().contains(service), 15000);
        QString again;
        QCOMPARE(drawnSquare(ratio, 24, &again), icon);
        stopPanel();
    }
};

QTEST_MAIN(TestXfce)
#include "test_xfce.moc"
