// The tray: the status image's pixels, the panel's place, the panel's states through the real
// session and development relay, and the tray item on the test display with sni-watcher standing
// in for the desktop's panel: the item's icon read back over D-Bus follows the account, and its
// panel launches, redeems and opens the main window. Also renders the tray's gallery states.
#include "launcher/Discovery.h"
#include "launcher/Launcher.h"
#include "session/Session.h"
#include "session/Texts.h"
#include "tests/support/Codex.h"
#include "tests/support/Drive.h"
#include "tests/support/Files.h"
#include "tests/support/Processes.h"
#include "tests/support/Relay.h"
#include "tests/support/Windows.h"
#include "ui/Shell.h"
#include "ui/Switches.h"
#include "ui/Texts.h"
#include "ui/tray/StatusImage.h"
#include "ui/tray/StatusItem.h"
#include "ui/tray/Tray.h"

#include <QAccessible>
#include <QCursor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDateTime>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

namespace {

// The middle row of the gauge's fill (which spans rows 6 to 11).
constexpr int row = 8;

int alpha(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// Columns in [from, to) that hold any ink in some row.
int inkedColumns(const QImage &image, int from, int to)
{
    int count = 0;
    for (int x = from; x < to; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (alpha(image, x, y) > 0) {
                ++count;
                break;
            }
    return count;
}

// The first and last column with ink.
std::pair<int, int> inkSpan(const QImage &image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (alpha(image, x, y) > 0) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// The desktop portal's Settings as far as the tray reads it: the colour scheme, answered from
// a connection of its own (the tray asks without blocking) and announced when it changes.
class Portal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit Portal(uint scheme)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"))),
          scheme(scheme)
    {
    }
    ~Portal() override
    {
        bus.unregisterService(service);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

    bool publish()
    {
        // In place of the real portal where the bus has started it.
        return bus.registerObject(path, this, QDBusConnection::ExportAllSlots) &&
               bus.interface()->registerService(service,
                                                QDBusConnectionInterface::ReplaceExistingService,
                                                QDBusConnectionInterface::DontAllowReplacement) ==
                   QDBusConnectionInterface::ServiceRegistered;
    }

    void change(uint value)
    {
        scheme = value;
        QDBusMessage signal =
            QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Settings"),
                                       QStringLiteral("SettingChanged"));
        signal << appearance << colorScheme << QVariant::fromValue(QDBusVariant(scheme));
        bus.send(signal);
    }

public slots:
    QDBusVariant ReadOne(const QString &space, const QString &key)
    {
        return QDBusVariant(space == appearance && key == colorScheme ? QVariant(scheme)
                                                                      : QVariant());
    }

private:
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    const QString appearance = QStringLiteral("org.freedesktop.appearance");
    const QString colorScheme = QStringLiteral("color-scheme");
    QDBusConnection bus;
    uint scheme;
};

// Counts the D-Bus signals it is connected to.
class Count : public QObject
{
    Q_OBJECT

public:
    int hits = 0;

public slots:
    void hit() { ++hits; }
};

// The id of the menu entry labelled `label` in a DBusMenu layout (ia{sv}av), or -1.
int menuEntry(const QDBusArgument &node, const QString &label)
{
    int id = -1;
    QVariantMap properties;
    int found = -1;
    node.beginStructure();
    node >> id >> properties;
    if (properties.value(QStringLiteral("label")).toString() == label) found = id;
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        const int inner = menuEntry(child.variant().value<QDBusArgument>(), label);
        if (found < 0) found = inner;
    }
    node.endArray();
    node.endStructure();
    return found;
}

// Whether two pictures are alike to a rounding step in each channel (the bus carries them
// unpremultiplied).
bool same(const QImage &a, const QImage &b)
{
    if (a.isNull() || a.size() != b.size()) return false;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            if (qAbs(qAlpha(p) - qAlpha(q)) > 1) return false;
            if (qAlpha(p) > 64 && (qAbs(qRed(p) - qRed(q)) > 3 || qAbs(qGreen(p) - qGreen(q)) > 3 ||
                                   qAbs(qBlue(p) - qBlue(q)) > 3))
                return false;
        }
    return true;
}

// The tray item as a host sees it: read over D-Bus from the item the watcher lists.
struct Item
{
    QString service;
    QString path;

    // Its pixmaps (ARGB32, sent in network byte order), largest first.
    QList<QImage> pixmaps() const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
        // The item lives in this very process, so the call must let its event loop run.
        const QDBusMessage reply =
            QDBusConnection::sessionBus().call(get, QDBus::BlockWithGui, 10000);
        QList<QImage> images;
        if (reply.type() != QDBusMessage::ReplyMessage) return images;
        const QDBusArgument arg =
            reply.arguments().constFirst().value<QDBusVariant>().variant().value<QDBusArgument>();
        arg.beginArray();
        while (!arg.atEnd()) {
            int w = 0, h = 0;
            QByteArray data;
            arg.beginStructure();
            arg >> w >> h >> data;
            arg.endStructure();
            if (w <= 0 || h <= 0 || data.size() != w * h * 4) continue;
            QImage image(w, h, QImage::Format_ARGB32);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    image.setPixel(x, y,
                                   qFromBigEndian<quint32>(data.constData() + 4 * (y * w + x)));
            images += image;
        }
        arg.endArray();
        std::sort(images.begin(), images.end(),
                  [](const QImage &a, const QImage &b) { return a.width() > b.width(); });
        return images;
    }

    // The sizes of its pixmaps, smallest first.
    QList<int> sizes() const
    {
        QList<int> out;
        for (const QImage &p : pixmaps()) {
            if (p.width() != p.height()) return {};
            out.prepend(p.width());
        }
        return out;
    }

    // Its pixmap for a slot of `size`, or a null image.
    QImage pixmap(int size) const
    {
        for (const QImage &p : pixmaps())
            if (p.size() == QSize(size, size)) return p;
        return {};
    }

    // One of its properties, read as a host reads it.
    QVariant property(const char *name) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QString::fromLatin1(name);
        const QDBusMessage reply =
            QDBusConnection::sessionBus().call(get, QDBus::BlockWithGui, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    // The title and text of its tooltip, (sa(iiay)ss).
    std::pair<QString, QString> toolTip() const
    {
        const QDBusArgument arg = property("ToolTip").value<QDBusArgument>();
        QString icon, title, text;
        arg.beginStructure();
        arg >> icon;
        arg.beginArray();
        while (!arg.atEnd()) {
            int w, h;
            QByteArray data;
            arg.beginStructure();
            arg >> w >> h >> data;
            arg.endStructure();
        }
        arg.endArray();
        arg >> title >> text;
        arg.endStructure();
        return {title, text};
    }

    // The labels of its menu's entries (an empty one for a separator), each with its check
    // state (-1: not a switch), as a host reads them over com.canonical.dbusmenu.
    QList<std::pair<QString, int>> menu() const
    {
        QDBusMessage layout = QDBusMessage::createMethodCall(
            service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("GetLayout"));
        layout << 0 << -1 << QStringList();
        const QDBusMessage reply =
            QDBusConnection::sessionBus().call(layout, QDBus::BlockWithGui, 10000);
        QList<std::pair<QString, int>> out;
        if (reply.type() != QDBusMessage::ReplyMessage) return out;
        const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
        int id;
        QVariantMap properties;
        root.beginStructure();
        root >> id >> properties;
        root.beginArray();
        while (!root.atEnd()) {
            QDBusVariant child;
            root >> child;
            const QDBusArgument node = child.variant().value<QDBusArgument>();
            QVariantMap p;
            node.beginStructure();
            node >> id >> p;
            node.beginArray();
            node.endArray();
            node.endStructure();
            out += {p.value(QStringLiteral("label")).toString(),
                    p.contains(QStringLiteral("toggle-state"))
                        ? p.value(QStringLiteral("toggle-state")).toInt()
                        : -1};
        }
        root.endArray();
        root.endStructure();
        return out;
    }

    // The id of the menu entry labelled `label` (-1: none).
    int id(const QString &label) const
    {
        QDBusMessage layout = QDBusMessage::createMethodCall(
            service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("GetLayout"));
        layout << 0 << -1 << QStringList();
        const QDBusMessage reply =
            QDBusConnection::sessionBus().call(layout, QDBus::BlockWithGui, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage) return -1;
        return menuEntry(reply.arguments().at(1).value<QDBusArgument>(), label);
    }

    // A click on the menu entry labelled `label`, as a host sends it.
    bool choose(const QString &label) const
    {
        const int id = this->id(label);
        if (id <= 0) return false;
        QDBusMessage click = QDBusMessage::createMethodCall(
            service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("Event"));
        click << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        return QDBusConnection::sessionBus().call(click, QDBus::BlockWithGui, 10000).type() ==
               QDBusMessage::ReplyMessage;
    }

    // A click on the item as a host reports it, with the point clicked.
    void activate(QPoint at = {}) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("Activate"));
        call << at.x() << at.y();
        QDBusConnection::sessionBus().asyncCall(call);
    }
};

// The tray's item as the watcher lists it.
Item registeredItem(const QString &registered)
{
    const qsizetype slash = registered.indexOf(u'/');
    return Item{registered.left(slash), registered.mid(slash)};
}

// Puts the pointer at `p` on the test display, as the hand that clicks the item would.
bool pointTo(QPoint p)
{
    QCursor::setPos(p);
    return QTest::qWaitFor([&] { return QCursor::pos() == p; });
}

} // namespace

class TestTray : public QObject
{
    Q_OBJECT

private:
    QProcess watcher;
    QQmlEngine engine;
    Relay relay; // shared by the tests of this file, back to its seed before each
    std::unique_ptr<QTemporaryDir> scratch;
    QString at(const QString &relative) const { return scratch->filePath(relative); }

    template <typename T = QQuickItem> static T *child(QObject *root, const char *name)
    {
        T *found = root->findChild<T *>(QString::fromLatin1(name));
        if (!found) qFatal("no item %s", name);
        return found;
    }

    // Signs `session` in as `name` (a seeded account).
    static bool signIn(Session &session, const QString &name)
    {
        return signInAs(session, name, name + QStringLiteral("1234"));
    }

    // The panel window for `session`, made the way the tray makes it.
    std::unique_ptr<QQuickWindow> panelFor(Session &session)
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Lumora/MenuPanel.qml")));
        std::unique_ptr<QObject> made(component.createWithInitialProperties(
            {{"s", QVariant::fromValue<QObject *>(&session)}}));
        if (!made) qFatal("%s", qPrintable(component.errorString()));
        return std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow *>(made.release()));
    }

    static QStringList watcherItems()
    {
        QDBusInterface watch(QStringLiteral("org.kde.StatusNotifierWatcher"),
                             QStringLiteral("/StatusNotifierWatcher"),
                             QStringLiteral("org.kde.StatusNotifierWatcher"));
        return watch.property("RegisteredStatusNotifierItems").toStringList();
    }
    static QString watcherItem()
    {
        const QStringList items = watcherItems();
        return items.size() == 1 ? items.constFirst() : QString();
    }

    // A picture of the screen around the open panel, with a cross where the pointer was.
    static QImage aroundPanel(Tray &tray, QPoint pointer)
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect cut = tray.face().adjusted(-120, -40, 40, 60).intersected(area);
        QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(cut);
        QPainter p(&shot);
        p.setPen(QPen(QColor(230, 40, 40), 2));
        const QPoint at = pointer - cut.topLeft();
        p.drawLine(at - QPoint(7, 0), at + QPoint(7, 0));
        p.drawLine(at - QPoint(0, 7), at + QPoint(0, 7));
        return shot;
    }

    // `behind` white over `area` and shown, as the main window or any other may be below the
    // panel.
    static void cover(QQuickWindow &behind, const QRect &area)
    {
        behind.setColor(Qt::white);
        behind.setFlags(Qt::FramelessWindowHint);
        behind.setGeometry(area);
        behind.show();
        QVERIFY(QTest::qWaitForWindowExposed(&behind));
    }

private slots:
    void initTestCase()
    {
        Shell::applyLook();
        // The desktop's panel, before anything asks whether a tray exists: Qt looks once.
        QVERIFY2(startWatcher(watcher), "LUMORA_SNI_WATCHER names the sni-watcher program");
    }

    void cleanupTestCase()
    {
        watcher.terminate();
        watcher.waitForFinished();
    }

    void init()
    {
        relay.reset();
        relay.forgetLaunchTokens();
        // Outside /tmp, which the Codex CLI warns about.
        scratch = std::make_unique<QTemporaryDir>(QDir::currentPath() +
                                                  QStringLiteral("/scratch-XXXXXX"));
        QVERIFY(scratch->isValid());
    }

    // Which columns of the gauge's middle row are filled: `full` whole columns from x 4, then
    // one partly covered column or none.
    void gauge_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("full");
        QTest::addColumn<bool>("sliver");
        QTest::newRow("0") << 0.0 << 0 << false;
        QTest::newRow("0.01: 0.26 points, not drawn") << 0.01 << 0 << false;
        QTest::newRow("0.02: a sliver of 0.52") << 0.02 << 0 << true;
        QTest::newRow("0.5") << 0.5 << 13 << false;
        QTest::newRow("1.0: the whole 26 points") << 1.0 << 26 << false;
        QTest::newRow("above 1 fills as 1") << 1.7 << 26 << false;
        QTest::newRow("negative") << -0.3 << 0 << false;
    }

    void gauge()
    {
        QFETCH(double, ratio);
        QFETCH(int, full);
        QFETCH(bool, sliver);
        const QImage image = menuBarImage(ratio, true);
        QCOMPARE(image.size(), QSize(62, 18));
        for (int x = 3; x <= 30; ++x) {
            const int a = alpha(image, x, row);
            if (x >= 4 && x < 4 + full)
                QVERIFY2(a == 255, qPrintable(QStringLiteral("column %1 alpha %2").arg(x).arg(a)));
            else if (x == 4 + full && sliver)
                QVERIFY2(a > 0 && a < 255,
                         qPrintable(QStringLiteral("column %1 alpha %2").arg(x).arg(a)));
            else
                QVERIFY2(a == 0, qPrintable(QStringLiteral("column %1 alpha %2").arg(x).arg(a)));
        }
        // The outline at 45 % opacity on both ends, whatever the fill.
        for (int x : {1, 2, 32}) {
            const int a = alpha(image, x, row);
            QVERIFY2(a > 0 && a <= 115,
                     qPrintable(QStringLiteral("outline column %1 alpha %2").arg(x).arg(a)));
        }
        // Nothing between the outline and the text; the text begins at x 36 and stays inside.
        QCOMPARE(inkedColumns(image, 33, 36), 0);
        QVERIFY(inkedColumns(image, 36, 62) > 10);
        if (full == 26) {
            // The fill is clipped to the inner rounded shape: its corner is cut, its edge is not.
            QVERIFY(alpha(image, 4, 6) < 255);
            QCOMPARE(alpha(image, 15, 6), 255);
        }
    }

    void shape_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("signed in") << true << qreal(1) << QSize(62, 18);
        QTest::newRow("signed out") << false << qreal(1) << QSize(72, 18);
        QTest::newRow("signed in, double density") << true << qreal(2) << QSize(124, 36);
        QTest::newRow("signed out, double density") << false << qreal(2) << QSize(144, 36);
    }

    // Sizes, and the rule that only opacity carries the drawing: every pixel is black.
    void shape()
    {
        QFETCH(bool, signedIn);
        QFETCH(qreal, scale);
        QFETCH(QSize, size);
        const QImage image = menuBarImage(0.37, signedIn, scale);
        QCOMPARE(image.size(), size);
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                QCOMPARE(qRed(p) | qGreen(p) | qBlue(p), 0);
                painted += qAlpha(p) > 0;
            }
        QVERIFY(painted > 50);
        // Recoloured for the panel, the opacity stays as it was.
        const QImage white = inked(image, Qt::white);
        QCOMPARE(qAlpha(white.pixel(size.width() / 2, size.height() / 2)),
                 qAlpha(image.pixel(size.width() / 2, size.height() / 2)));
        if (!signedIn) {
            // Only the name, centred: no outline, equal margins.
            const auto [first, last] = inkSpan(menuBarImage(0, false));
            QVERIFY(first > 8);
            QVERIFY(qAbs(first - (71 - last)) <= 1);
        }
    }

    void place_data()
    {
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("topLeft");
        const QRect belowTopBar(0, 28, 1920, 1052);
        const QRect aboveBottomBar(0, 0, 1920, 1040);
        const QRect besideLeftBar(48, 0, 1872, 1080);
        const QRect besideRightBar(0, 0, 1872, 1080);
        // In a bar that keeps its room (a strut): the panel's face against the bar's edge.
        QTest::newRow("top bar: below the icon")
            << QRect(900, 2, 24, 24) << belowTopBar << QPoint(762, 28);
        QTest::newRow("top bar, the click's point")
            << QRect(912, 14, 1, 1) << belowTopBar << QPoint(763, 28);
        QTest::newRow("top right corner: kept on screen")
            << QRect(1890, 2, 24, 24) << belowTopBar << QPoint(1620, 28);
        QTest::newRow("top left corner") << QRect(4, 2, 24, 24) << belowTopBar << QPoint(0, 28);
        QTest::newRow("bottom bar: above the icon")
            << QRect(900, 1044, 24, 24) << aboveBottomBar << QPoint(762, 640);
        QTest::newRow("left bar: beside the icon")
            << QRect(12, 500, 24, 24) << besideLeftBar << QPoint(48, 312);
        QTest::newRow("right bar, low: kept on screen")
            << QRect(1884, 1050, 24, 24) << besideRightBar << QPoint(1572, 680);
        // A bar that keeps no room, or the point of a click inside the work area: a little off.
        QTest::newRow("inside the area: below the point")
            << QRect(900, 40, 1, 1) << belowTopBar << QPoint(751, 45);
        QTest::newRow("place unknown: centred") << QRect() << belowTopBar << QPoint(810, 354);
    }

    void place()
    {
        QFETCH(QRect, icon);
        QFETCH(QRect, area);
        QFETCH(QPoint, topLeft);
        const QRect r = Tray::place(QSize(300, 400), icon, area);
        QCOMPARE(r.topLeft(), topLeft);
        QVERIFY(area.contains(r));
    }

    // The tray's square picture at each slot size: the ring's filled share from twelve o'clock
    // clockwise, the track beyond it, digits inside from digitsFrom up and none below.
    void squares_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<double>("ratio");
        for (int size : traySizes())
            for (double ratio : {0.0, 0.5, 0.82, 1.0}) {
                const QByteArray tag =
                    QByteArray::number(size) + " px, " + QByteArray::number(ratio);
                QTest::newRow(tag.constData()) << size << ratio;
            }
    }
    void squares()
    {
        QFETCH(int, size);
        QFETCH(double, ratio);
        const QImage image = trayImage(ratio, true, size).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(size, size));
        // On the ring's middle line: at 1, 4, 7 and 10 o'clock (a filled share reaches 1 o'clock
        // from 0.09, 4 o'clock from 0.34, 7 from 0.59, 10 from 0.84).
        const qreal inset = std::max(1.5, size / 16.0), stroke = std::max(2.0, size / 12.8);
        const qreal r = size / 2.0 - inset - stroke / 2;
        auto onRing = [&](double clock) {
            const double a = clock / 12 * 2 * M_PI;
            return image.pixel(int(size / 2.0 + r * std::sin(a)),
                               int(size / 2.0 - r * std::cos(a)));
        };
        for (double clock : {1.0, 4.0, 7.0, 10.0}) {
            const QRgb p = onRing(clock);
            const bool filled = ratio >= clock / 12 + 0.01;
            // Filled: white ink; beyond the share, the faint track on the dark plate.
            QVERIFY2(filled ? qGray(p) > 200 : (qGray(p) > 40 && qGray(p) < 170),
                     qPrintable(QStringLiteral("%1 o'clock: grey %2 alpha %3")
                                    .arg(clock)
                                    .arg(qGray(p))
                                    .arg(qAlpha(p))));
        }
        // Inside the ring: white digits from digitsFrom, the plate alone below it.
        int bright = 0;
        const int inner = int(r - stroke / 2) - 1;
        for (int y = size / 2 - inner / 2; y < size / 2 + inner / 2; ++y)
            for (int x = size / 2 - inner / 2; x < size / 2 + inner / 2; ++x)
                bright += qGray(image.pixel(x, y)) > 200;
        if (size >= digitsFrom)
            QVERIFY2(bright >= size / 3, qPrintable(QString::number(bright)));
        else
            QCOMPARE(bright, 0);
        // The corners are clear: a round picture in a square slot.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // Signed out: the mark, open at the top left, a disc in the middle.
        const QImage mark = trayImage(ratio, false, size).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(qGray(mark.pixel(size / 2, size / 2)) > 200);
        QVERIFY(!same(mark, image));
    }

    // The digits the gauge writes: the rounded percentage without its sign.
    void digits_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("digits");
        QTest::newRow("82%") << 0.8234 << "82";
        QTest::newRow("half rounds away from zero") << 0.005 << "1";
        QTest::newRow("full") << 1.0 << "100";
        QTest::newRow("negative credit") << -0.05 << "-5";
    }
    void digits()
    {
        QFETCH(double, ratio);
        QFETCH(QString, digits);
        QCOMPARE(trayDigits(ratio), digits);
    }

    // Readable on a light panel and on a dark one alike: on each, the picture stands apart from
    // the panel (the plate on a light one, the ink on a dark one), and the ink from the plate.
    void contrast_data()
    {
        QTest::addColumn<QColor>("panel");
        QTest::newRow("light panel (Plasma, GNOME light)") << QColor(239, 240, 241);
        QTest::newRow("white panel") << QColor(255, 255, 255);
        QTest::newRow("dark panel (GNOME's top bar)") << QColor(0, 0, 0);
        QTest::newRow("grey panel (Xfce)") << QColor(60, 60, 60);
    }
    void contrast()
    {
        QFETCH(QColor, panel);
        for (int size : {16, 24}) {
            QImage shown(size, size, QImage::Format_ARGB32);
            shown.fill(panel);
            QPainter p(&shown);
            p.drawImage(0, 0, trayImage(1.0, true, size));
            p.end();
            const int ground = qGray(panel.rgb());
            int far = 0, ink = 255, plate = 0;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    far = std::max(far, qAbs(qGray(shown.pixel(x, y)) - ground));
            // The plate just inside the ring, the ink on the ring at twelve o'clock.
            const qreal inset = std::max(1.5, size / 16.0), stroke = std::max(2.0, size / 12.8);
            plate = qGray(shown.pixel(size / 2, int(inset + stroke) + 1));
            ink = qGray(shown.pixel(size / 2, int(inset + stroke / 2)));
            QVERIFY2(far > 150, qPrintable(QStringLiteral("%1 px: %2").arg(size).arg(far)));
            QVERIFY2(
                ink - plate > 150,
                qPrintable(QStringLiteral("%1 px: ink %2 plate %3").arg(size).arg(ink).arg(plate)));
        }
    }

    // The menu's switches through the bus as a host clicks them: "登录时启动" writes and removes
    // the autostart entry, "余额提醒" the preference, and each entry's check follows.
    void switches()
    {
        Session session(relay.base());
        QTRY_VERIFY(watcherItems().isEmpty());
        Tray tray(session, engine);
        QTRY_VERIFY(!watcherItem().isEmpty());
        const Item item = registeredItem(watcherItem());
        const QString entry = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) +
                              QStringLiteral("/autostart/app.lumora.Lumora.desktop");
        QFile::remove(entry);
        Switches::instance()->reread();
        auto check = [&](const QString &label) {
            for (const auto &[text, state] : item.menu())
                if (text == label) return state;
            return -2;
        };
        // Signed out: no figures, the actions and switches alone.
        QCOMPARE(item.menu().constFirst().first, Texts::Ui::openWindow);
        QCOMPARE(check(Texts::Ui::startAtLogin), 0);
        QVERIFY(item.choose(Texts::Ui::startAtLogin));
        QTRY_VERIFY(QFileInfo::exists(entry));
        QTRY_COMPARE(check(Texts::Ui::startAtLogin), 1);
        QVERIFY(item.choose(Texts::Ui::startAtLogin));
        QTRY_VERIFY(!QFileInfo::exists(entry));
        QTRY_COMPARE(check(Texts::Ui::startAtLogin), 0);

        const bool alerts = Switches::instance()->alerts();
        QCOMPARE(check(Texts::Ui::creditAlerts), alerts ? 1 : 0);
        QVERIFY(item.choose(Texts::Ui::creditAlerts));
        QTRY_COMPARE(Switches::instance()->alerts(), !alerts);
        QTRY_COMPARE(check(Texts::Ui::creditAlerts), alerts ? 0 : 1);
        QVERIFY(item.choose(Texts::Ui::creditAlerts));
        QTRY_COMPARE(Switches::instance()->alerts(), alerts);

        // Signed in, the figures come above them; every entry keeps its id, so a click on a
        // menu drawn before the change still means the same entry.
        QList<int> ids;
        for (const QString &label : {Texts::Ui::openWindow, Texts::Ui::startAtLogin,
                                     Texts::Ui::creditAlerts, Texts::Ui::quit})
            ids += item.id(label);
        QVERIFY(signIn(session, "demo"));
        QTRY_VERIFY(item.menu().constFirst().first.startsWith(Texts::Ui::trayRemaining));
        QList<int> after;
        for (const QString &label : {Texts::Ui::openWindow, Texts::Ui::startAtLogin,
                                     Texts::Ui::creditAlerts, Texts::Ui::quit})
            after += item.id(label);
        QCOMPARE(after, ids);
        QVERIFY(!ids.contains(-1));
    }

    // The account's most recent project folder, offered by the item's menu over the bus (its
    // "_" doubled, as dbusmenu marks access keys) and by the panel: a click on the entry starts
    // the terminal script there; a folder gone is no longer offered once the host opens the menu.
    void recentFolder()
    {
        QVERIFY(writeFile(at("home/.npm-global/bin/codex"),
                          "#!/bin/sh\n[ \"$1\" = debug ] && exit 1\nexit 0\n", true));
        qputenv("XDG_DATA_HOME", QFile::encodeName(at("data")));
        Launcher::places() = {at("root"), at("home"), qEnvironmentVariable("LUMORA_BIN")};
        const auto places = qScopeGuard([] { Launcher::places() = {}; });
        recordingTerminal(at("terminal"), at("terminal.log"));

        Session session(relay.base());
        Tray tray(session, engine);
        QTRY_VERIFY(!watcherItem().isEmpty());
        const Item item = registeredItem(watcherItem());
        QVERIFY(signIn(session, "demo"));
        const QString older = at("older");
        const QString folder = at("my_proj");
        QVERIFY(QDir().mkpath(older) && QDir().mkpath(folder));
        const QString profile = session.profile();
        const auto forget = qScopeGuard([&] {
            session.launch().recent().forget(profile, older);
            session.launch().recent().forget(profile, folder);
        });
        auto labels = [&item] {
            QStringList texts;
            for (const auto &[label, check] : item.menu())
                texts += label;
            return texts;
        };
        QTRY_COMPARE(labels().at(2), QStringLiteral("启动 Codex"));
        QVERIFY(!labels().at(3).startsWith(QStringLiteral("在 ")));

        session.launch().recent().remember(profile, older);
        session.launch().recent().remember(profile, folder);
        QTRY_COMPARE(labels().at(3), QStringLiteral("在 my__proj 中打开终端"));
        QCOMPARE(labels().at(4), QString());
        QQuickWindow *panel = tray.panel();
        QQuickItem *entry = child(panel, "recentTerminal");
        QTRY_VERIFY(entry->isVisible());
        QCOMPARE(entry->property("text").toString(), QStringLiteral("在 my_proj 中打开终端"));
        QCOMPARE(entry->property("enabled").toBool(), true);
        if (const QString gallery = qEnvironmentVariable("LUMORA_GALLERY");
            !gallery.isEmpty() && QDir().mkpath(gallery)) {
            panel->show();
            QVERIFY(QTest::qWaitForWindowExposed(panel));
            QSignalSpy frames(panel, &QQuickWindow::frameSwapped);
            panel->update();
            QVERIFY(frames.count() > 0 || frames.wait());
            panel->grabWindow().save(gallery + QStringLiteral("/panel-recent.png"));
            panel->hide();
        }

        QVERIFY(item.choose(QStringLiteral("在 my__proj 中打开终端")));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(at("terminal.log")), 60000);
        QTRY_VERIFY(!session.busy());
        QVERIFY2(!session.failed(), qPrintable(session.notice()));
        const QString script = Launcher::folder(profile) + QStringLiteral("/Open.command");
        QCOMPARE(readFile(at("terminal.log")), "-e\n" + QFile::encodeName(script) + "\n");
        QVERIFY(readFile(script).contains("\ncd '" + QFile::encodeName(folder) + "'\n"));
        QCOMPARE(session.launch().recent().kept(profile), (QStringList{folder, older}));

        // Gone: the host opening the menu finds the one before it.
        QVERIFY(QDir(folder).removeRecursively());
        QDBusMessage opening = QDBusMessage::createMethodCall(
            item.service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("AboutToShow"));
        opening << 0;
        QCOMPARE(QDBusConnection::sessionBus().call(opening, QDBus::BlockWithGui, 10000).type(),
                 QDBusMessage::ReplyMessage);
        QTRY_COMPARE(labels().at(3), QStringLiteral("在 older 中打开终端"));
        QTRY_COMPARE(entry->property("text").toString(), QStringLiteral("在 older 中打开终端"));
        QCOMPARE(session.launch().recent().kept(profile), QStringList{older});

        // A long name is cut in the middle to fit the button, in the panel and the menu alike.
        const QString name =
            QStringLiteral("一个名字非常非常长的项目文件夹用来看按钮里的文字是否放得下");
        const QString longer = at(name);
        QVERIFY(QDir().mkpath(longer));
        session.launch().recent().remember(profile, longer);
        QTRY_VERIFY(entry->property("text").toString().contains(u'…'));
        const QString cut = entry->property("text").toString();
        QVERIFY2(cut.startsWith(QStringLiteral("在 ") + name.left(3)), qPrintable(cut));
        QVERIFY2(cut.endsWith(name.right(3) + QStringLiteral(" 中打开终端")), qPrintable(cut));
        QQuickItem *label = entry->property("contentItem").value<QQuickItem *>();
        QVERIFY(label);
        QTRY_VERIFY2(label->implicitWidth() <= entry->width() - 30,
                     qPrintable(QString::number(label->implicitWidth())));
        QTRY_COMPARE(labels().at(3), cut);
        session.launch().recent().forget(profile, longer);
    }

    // A panel that starts again brings a new watcher, which knows no items: the item registers
    // with it again.
    void reregister()
    {
        Session session(relay.base());
        QTRY_VERIFY(watcherItems().isEmpty());
        Tray tray(session, engine);
        QTRY_VERIFY(!watcherItem().isEmpty());
        const QString before = watcherItem();
        QSignalSpy registered(tray.item(), &StatusItem::registered);
        for (int round = 0; round < 2; ++round) {
            watcher.terminate();
            QVERIFY(watcher.waitForFinished());
            QVERIFY(startWatcher(watcher));
            QTRY_COMPARE(watcherItem(), before);
        }
        QTRY_COMPARE(registered.count(), 2);
    }

    // Escape closes the open panel, and so does a click anywhere outside it, on the bare
    // desktop too (which takes no focus): keys and clicks from the X server, as a person's.
    void closing()
    {
        Session session(relay.base());
        QVERIFY(signIn(session, "demo"));
        QTRY_VERIFY(watcherItems().isEmpty());
        Tray tray(session, engine);
        QTRY_VERIFY(!watcherItem().isEmpty());
        const Item item = registeredItem(watcherItem());
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint click(area.center().x(), area.top() + 10);
        QQuickWindow *panel = tray.panel();
        auto open = [&] {
            QVERIFY(pointTo(click));
            item.activate(click);
            QTRY_VERIFY(panel->isVisible());
            QVERIFY(QTest::qWaitForWindowActive(panel));
        };
        auto xdotool = [](const QStringList &arguments) {
            return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
        };

        open();
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QTRY_VERIFY(!panel->isVisible());

        open();
        // A click inside reaches what it is on, and leaves the panel open.
        QQuickItem *code = child(panel, "code");
        panel->contentItem()->forceActiveFocus();
        QVERIFY(!code->hasActiveFocus() && !code->isAncestorOf(panel->activeFocusItem()));
        QVERIFY(pointTo(panel->mapToGlobal(
            code->mapToScene(QPointF(code->width() / 2, code->height() / 2)).toPoint())));
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY(panel->activeFocusItem() && (panel->activeFocusItem() == code ||
                                                 code->isAncestorOf(panel->activeFocusItem())));
        QVERIFY(panel->isVisible());
        // On the bare desktop, far from it.
        QVERIFY(pointTo(area.bottomLeft() + QPoint(30, -30)));
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY(!panel->isVisible());
        // And the next click on the item opens it again.
        open();
        tray.hidePanel();
    }

    // The panel's lines and controls for accounts of several shapes.
    void panel_data()
    {
        QTest::addColumn<QString>("account"); // empty: signed out
        QTest::addColumn<QJsonObject>("patch");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("launch");
        QTest::addColumn<bool>("recharge");
        QTest::addColumn<QString>("held");   // empty: line hidden
        QTest::addColumn<QString>("queued"); // empty: line hidden

        QTest::newRow("signed out") << QString() << QJsonObject() << ""
                                    << ""
                                    << "" << false << ""
                                    << "";
        QTest::newRow("usable") << "demo" << QJsonObject() << "82%"
                                << "专业版" << Texts::Ui::launch << true << "0.15 积分正在结算中"
                                << "待生效 1 期 · 历史额度 25 积分";
        QTest::newRow("not usable") << "empty" << QJsonObject() << "0%" << Texts::Ui::noPlan
                                    << Texts::Ui::noQuota << true << ""
                                    << "";
        QTest::newRow("no plans hides the link")
            << "demo" << QJsonObject{{"plans", QJsonArray()}} << "82%"
            << "专业版" << Texts::Ui::launch << false << "0.15 积分正在结算中"
            << "待生效 1 期 · 历史额度 25 积分";
        QTest::newRow("queued without legacy, nothing held")
            << "demo" << QJsonObject{{"held", 0}, {"queued", 2}, {"legacy", 0}} << "82%"
            << "专业版" << Texts::Ui::launch << true << ""
            << "待生效 2 期 · 历史额度 0 积分";
        QTest::newRow("credit spent")
            << "demo"
            << QJsonObject{{"credit", 0}, {"held", 0}, {"queued", 0}, {"legacy", 0}, {"plan", ""}}
            << "0%" << Texts::Ui::noPlan << Texts::Ui::noQuota << true << ""
            << "";
        QTest::newRow("negative credit")
            << "demo" << QJsonObject{{"credit", -500000}} << "-5%"
            << "专业版" << Texts::Ui::noQuota << true << "0.15 积分正在结算中"
            << "待生效 1 期 · 历史额度 25 积分";
    }

    void panel()
    {
        QFETCH(QString, account);
        QFETCH(QJsonObject, patch);
        if (!patch.isEmpty()) relay.patchAccount(account, patch);
        Session session(relay.base());
        auto window = panelFor(session);
        if (!account.isEmpty()) QVERIFY(signIn(session, account));

        QCOMPARE(window->width(), 300);
        QCOMPARE(child(window.get(), "signedIn")->isVisible(), !account.isEmpty());
        QCOMPARE(child(window.get(), "signedOut")->isVisible(), account.isEmpty());
        QCOMPARE(child(window.get(), "accountName")->isVisible(), !account.isEmpty());
        if (account.isEmpty()) {
            QCOMPARE(child(window.get(), "signIn")->property("text").toString(),
                     QStringLiteral("打开主窗口登录"));
            return;
        }
        QFETCH(QString, percent);
        QFETCH(QString, plan);
        QFETCH(QString, launch);
        QFETCH(bool, recharge);
        QFETCH(QString, held);
        QFETCH(QString, queued);
        QCOMPARE(child(window.get(), "accountName")->property("text").toString(), account);
        QCOMPARE(child(window.get(), "percent")->property("text").toString(), percent);
        // A screen reader hears the usage bar give the same figure.
        QAccessible::setActive(true);
        QAccessibleInterface *bar =
            QAccessible::queryAccessibleInterface(child(window.get(), "usageBar"));
        QVERIFY(bar);
        QCOMPARE(bar->text(QAccessible::Name), percent);
        QCOMPARE(child(window.get(), "plan")->property("text").toString(), plan);
        const Json &me = session.me();
        QCOMPARE(child(window.get(), "credits")->property("text").toString(),
                 session.amount(me.n("credit")) + " / " + session.amount(me.n("total")));
        QCOMPARE(child(window.get(), "expiry")->property("text").toString(), session.expiry());
        QCOMPARE(child(window.get(), "launch")->property("text").toString(), launch);
        QCOMPARE(child(window.get(), "launch")->isEnabled(), session.usable());
        QCOMPARE(child(window.get(), "launch")->isEnabled(), launch == Texts::Ui::launch);
        QCOMPARE(child(window.get(), "original")->isEnabled(), true);
        QCOMPARE(child(window.get(), "recharge")->isVisible(), recharge);
        QCOMPARE(child(window.get(), "held")->isVisible(), !held.isEmpty());
        QCOMPARE(child(window.get(), "held")->property("text").toString(), held);
        QCOMPARE(child(window.get(), "queued")->isVisible(), !queued.isEmpty());
        QCOMPARE(child(window.get(), "queued")->property("text").toString(), queued);
        QCOMPARE(child(window.get(), "notice")->isVisible(), false);
    }

    // "兑换" waits for a code that is more than white space; the notice takes the danger colour
    // for a failure and the muted one otherwise, in at most four lines.
    void redeem()
    {
        Session session(relay.base());
        auto window = panelFor(session);
        QVERIFY(signIn(session, "demo"));
        QQuickItem *button = child(window.get(), "redeem");
        QQuickItem *notice = child(window.get(), "notice");
        QCOMPARE(button->isEnabled(), false);
        session.walletForm().setCode(QStringLiteral("  \t\n "));
        QCOMPARE(button->isEnabled(), false);
        session.walletForm().setCode(QStringLiteral(" NOPE-0000 "));
        QCOMPARE(button->isEnabled(), true);

        QMetaObject::invokeMethod(button, "clicked");
        QTRY_COMPARE(notice->property("text").toString(), QStringLiteral("兑换码无效。"));
        QVERIFY(notice->isVisible());
        QVERIFY(session.failed());
        // The palette as the panel itself sees it.
        auto palette = [&](const char *name) {
            QQmlExpression read(qmlContext(notice), notice,
                                QStringLiteral("Theme.") + QLatin1String(name));
            return read.evaluate().value<QColor>();
        };
        QCOMPARE(notice->property("color").value<QColor>().rgba(), palette("danger").rgba());
        QCOMPARE(notice->property("maximumLineCount").toInt(), 4);

        session.walletForm().setCode(QStringLiteral(" LUMORA-TRY-100 "));
        QMetaObject::invokeMethod(button, "clicked");
        QTRY_COMPARE(notice->property("text").toString(),
                     QStringLiteral("兑换成功，100 积分已到账。"));
        QCOMPARE(notice->property("color").value<QColor>().rgba(), palette("mute").rgba());
        QCOMPARE(session.walletForm().code(), QString());
        QCOMPARE(button->isEnabled(), false);
    }

    // Under a StatusNotifierItem the panel opens at the pointer, the point of the click, kept
    // on the screen; the edge nearest the click stays put as the panel grows.
    void pointer_data()
    {
        QTest::addColumn<QPointF>("where");  // the pointer, as fractions of the screen's area
        QTest::addColumn<bool>("below");     // the panel hangs below the pointer (or above it)
        QTest::addColumn<int>("horizontal"); // -1 at the area's left edge, 0 centred, 1 right
        QTest::newRow("top bar, middle") << QPointF(0.5, 0.01) << true << 0;
        QTest::newRow("top bar, right corner") << QPointF(0.999, 0.005) << true << 1;
        QTest::newRow("top bar, left corner") << QPointF(0.001, 0.01) << true << -1;
        QTest::newRow("bottom bar, middle") << QPointF(0.4, 0.995) << false << 0;
        QTest::newRow("bottom bar, right corner") << QPointF(0.998, 0.999) << false << 1;
        QTest::newRow("bottom bar, left corner") << QPointF(0.002, 0.99) << false << -1;
    }
    void pointer()
    {
        QFETCH(QPointF, where);
        QFETCH(bool, below);
        QFETCH(int, horizontal);
        Session session(relay.base());
        QVERIFY(signIn(session, "demo"));
        // A white window below, as the main window or any other may be.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QQuickWindow behind;
        cover(behind, area);

        // The item of an earlier test's tray gone, this one's there.
        QTRY_VERIFY(watcherItems().isEmpty());
        Tray tray(session, engine);
        QTRY_VERIFY(!watcherItem().isEmpty());
        const Item item = registeredItem(watcherItem());
        const QPoint click(area.left() + int(where.x() * (area.width() - 1)),
                           area.top() + int(where.y() * (area.height() - 1)));
        QVERIFY(pointTo(click));
        item.activate(click);
        QQuickWindow *panel = tray.panel();
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(panel));

        // Four points between the click and the panel's near edge; inside the screen.
        auto placed = [&] {
            const QRect face = tray.face();
            if (face.width() != 300 || !area.contains(face)) return false;
            if (below ? face.top() != click.y() + 5 : face.bottom() != click.y() - 5) return false;
            switch (horizontal) {
            case -1:
                return face.left() == area.left();
            case 1:
                return face.right() == area.right();
            default:
                return qAbs(face.center().x() - click.x()) <= 1;
            }
        };
        QTRY_VERIFY2(placed(), qPrintable(QStringLiteral("click (%1, %2), panel %3,%4 %5x%6")
                                              .arg(click.x())
                                              .arg(click.y())
                                              .arg(tray.face().x())
                                              .arg(tray.face().y())
                                              .arg(tray.face().width())
                                              .arg(tray.face().height())));

        // An edge round the panel sets it off from the white window below.
        const QImage own = panel->grabWindow();
        for (const QPoint edge : {QPoint(0, own.height() / 2), QPoint(own.width() - 1, 40),
                                  QPoint(150, 0), QPoint(150, own.height() - 1)})
            QVERIFY2(qGray(own.pixel(edge)) < 230,
                     qPrintable(QStringLiteral("edge at (%1, %2): grey %3")
                                    .arg(edge.x())
                                    .arg(edge.y())
                                    .arg(qGray(own.pixel(edge)))));
        QCOMPARE(qGray(own.pixel(3, own.height() / 2)), 255);

        if (QTest::currentDataTag() == QByteArray("top bar, right corner")) {
            const QString dir = qEnvironmentVariable("LUMORA_GALLERY");
            QVERIFY(QDir().mkpath(dir));
            QVERIFY(aroundPanel(tray, click).save(dir + QStringLiteral("/panel-at-pointer.png")));
        }

        // A notice of four lines makes the panel taller: the near edge stays where it was.
        const QRect before = tray.face();
        session.setNotice(Texts::Session::launchSent.repeated(4));
        QTRY_VERIFY(tray.face().height() > before.height() + 20);
        QTRY_VERIFY(placed());
        QCOMPARE(below ? tray.face().top() : tray.face().bottom(),
                 below ? before.top() : before.bottom());
        QCOMPARE(tray.face().x(), before.x());
        tray.hidePanel();
    }

    // With a compositor the panel floats on a shadow of its own, in a translucent window; the
    // panel itself still opens at the pointer.
    void shadow()
    {
        QProcess compositor;
        compositor.start(QStringLiteral("xcompmgr"), {QStringLiteral("-n")});
        QVERIFY2(compositor.waitForStarted(), "xcompmgr is not installed");
        QTRY_VERIFY(Tray::composited());
        Session session(relay.base());
        QVERIFY(signIn(session, "demo"));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QQuickWindow behind;
        cover(behind, area);

        QTRY_VERIFY(watcherItems().isEmpty());
        Tray tray(session, engine);
        QTRY_VERIFY(!watcherItem().isEmpty());
        const QPoint click(area.center().x() - 300, area.top() + 8);
        QVERIFY(pointTo(click));
        registeredItem(watcherItem()).activate(click);
        QQuickWindow *panel = tray.panel();
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        QVERIFY(panel->property("shadow").toBool());
        QTRY_COMPARE(tray.face().top(), click.y() + 5);
        QVERIFY(qAbs(tray.face().center().x() - click.x()) <= 1);
        QVERIFY(panel->width() > tray.face().width());

        // Clear in the window's corner, a shadow below the panel, the panel's ground opaque.
        const QImage image = panel->grabWindow();
        const int margin = panel->property("margin").toInt();
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        const int shade = qAlpha(image.pixel(image.width() / 2, image.height() - margin + 4));
        QVERIFY2(shade > 0 && shade < 255, qPrintable(QString::number(shade)));
        QCOMPARE(qAlpha(image.pixel(margin + 4, image.height() / 2)), 255);

        const QString dir = qEnvironmentVariable("LUMORA_GALLERY");
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(aroundPanel(tray, click)
                    .save(dir + QStringLiteral("/panel-at-pointer-composited.png")));
        tray.hidePanel();
        compositor.terminate();
        QVERIFY(compositor.waitForFinished());
    }

    // The validity line is read again when the panel comes on screen, and not while it is
    // hidden: the period ends behind the hidden panel and the line says so once it shows.
    void validityOnShow()
    {
        const qint64 ends = QDateTime::currentSecsSinceEpoch() + 3;
        relay.patchAccount("demo", {{"ends", ends}});
        Session session(relay.base());
        auto window = panelFor(session);
        QVERIFY(signIn(session, "demo"));
        QQuickItem *line = child(window.get(), "expiry");
        const QString before = line->property("text").toString();
        QVERIFY2(before.startsWith(QStringLiteral("剩余 1 天  ·  ")), qPrintable(before));

        // Past the end, with a second to spare for a wake-up that should not come.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentMSecsSinceEpoch() > ends * 1000 + 1000, 10000);
        QCOMPARE(line->property("text").toString(), before);

        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QString after = line->property("text").toString();
        QVERIFY2(after.startsWith(Texts::Session::expired), qPrintable(after));
        QCOMPARE(after, session.expiry());
        QCOMPARE(relay.count("/me"), 0);
    }

    // The picture is the same whatever the desktop's portal says of light or dark: it carries
    // its own contrast (see squares), since the panel's colour need not follow the scheme.
    void scheme()
    {
        Portal portal(2); // prefers light
        QVERIFY(portal.publish());
        Session session(relay.base());
        QVERIFY(signIn(session, "demo"));
        QTRY_VERIFY(watcherItems().isEmpty());
        Tray tray(session, engine);
        QTRY_VERIFY(!watcherItem().isEmpty());
        const Item item = registeredItem(watcherItem());
        QTRY_VERIFY(!item.pixmap(24).isNull());
        const QImage light = item.pixmap(24);
        Count newIcon;
        QVERIFY(QDBusConnection::sessionBus().connect(
            item.service, item.path, QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("NewIcon"), &newIcon, SLOT(hit())));
        portal.change(1); // prefers dark
        // The change reached this process (its own connection answers after it).
        QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("ReadOne"));
        ping << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
        QDBusConnection::sessionBus().call(ping, QDBus::BlockWithGui);
        QCOMPARE(newIcon.hits, 0);
        QCOMPARE(item.pixmap(24), light);
    }

    // The whole item on the test desktop, as a person uses it.
    void tray()
    {
        QVERIFY(Tray::available());

        // Codex: a desktop application that notes the profile it was started in, and the real
        // command-line tool (quiet, offline) for the model templates.
        const QString noted = at("started");
        QVERIFY(writeFile(at("desk/codex-desktop"),
                          "#!/bin/sh\nprintf 'home=%s\\n' \"$CODEX_HOME\" > '" +
                              QFile::encodeName(noted) + ".part' && mv '" +
                              QFile::encodeName(noted) + ".part' '" + QFile::encodeName(noted) +
                              "'\n",
                          true));
        codexDesktopEntry(at("data/applications"), at("desk/codex-desktop"));
        const QString codex = codexBinary();
        QVERIFY2(QFileInfo(codex).isExecutable(),
                 "the pinned Codex CLI is not installed ($LUMORA_CODEX_ROOT)");
        QVERIFY(writeFile(at("home/.npm-global/bin/codex"),
                          "#!/bin/sh\nexec '" + QFile::encodeName(codex) +
                              "' --disable plugins -c analytics.enabled=false \"$@\"\n",
                          true));
        qputenv("XDG_DATA_HOME", QFile::encodeName(at("data")));
        qputenv("TMPDIR", QFile::encodeName(scratch->path()));
        Launcher::places() = {at("root"), at("home"), qEnvironmentVariable("LUMORA_BIN")};

        // The main window, known by its identifier.
        QQuickWindow main;
        main.setObjectName(QStringLiteral("main"));
        main.resize(400, 300);
        Shell::instance()->adopt(&main);

        Session session(relay.base());
        Tray tray(session, engine);
        tray.setBlurClick(std::chrono::minutes(1));
        QVERIFY(tray.item());
        QSignalSpy activations(tray.item(), &StatusItem::activated);
        QTRY_VERIFY(!watcherItem().isEmpty());
        const Item item = registeredItem(watcherItem());

        // Signed out: the mark, a square for each slot size, each the picture drawn for it.
        QTRY_COMPARE(item.sizes(), traySizes());
        for (int size : traySizes())
            QVERIFY2(same(item.pixmap(size), trayImage(0, false, size)),
                     qPrintable(QString::number(size)));
        QCOMPARE(item.property("Title").toString(), QStringLiteral("Lumora"));
        QCOMPARE(item.toolTip(), std::make_pair(QStringLiteral("Lumora"), QString()));

        // Signed in: the gauge at 823.4567 of 1000.
        QVERIFY(signIn(session, "demo"));
        QTRY_VERIFY(same(item.pixmap(24), trayImage(session.ratio(), true, 24)));
        QVERIFY(same(item.pixmap(16), trayImage(session.ratio(), true, 16)));
        QCOMPARE(item.toolTip(), std::make_pair(QStringLiteral("Lumora"), QStringLiteral("82%")));

        // A change of the account that leaves the ratio as it was draws nothing; a credit change
        // that the main window's refresh brings in (half the total) draws once.
        Count newIcon;
        QVERIFY(QDBusConnection::sessionBus().connect(
            item.service, item.path, QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("NewIcon"), &newIcon, SLOT(hit())));
        QSignalSpy records(&session, &Session::meChanged);
        relay.patchAccount("demo", {{"plan", "团队版"}});
        session.runRefresh();
        QVERIFY(records.wait());
        relay.patchAccount("demo", {{"credit", 5000000}});
        session.runRefresh();
        QTRY_VERIFY(same(item.pixmap(32), trayImage(0.5, true, 32)));
        // The item sent its signals before the reply that brought the new image.
        QCOMPARE(newIcon.hits, 1);
        QCOMPARE(item.toolTip().second, QStringLiteral("50%"));

        // A click opens the panel where it was made: below the pointer, centred on it.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint click(screen.center().x(), screen.top() + 12);
        QVERIFY(pointTo(click));
        item.activate(click);
        QQuickWindow *panel = tray.panel();
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QTRY_COMPARE(tray.face().top(), click.y() + 5);
        QVERIFY(qAbs(tray.face().center().x() - click.x()) <= 1);

        // Redeem as a person would: type the code, press "兑换".
        auto centre = [&](const char *name) {
            QQuickItem *it = child(panel, name);
            return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
        };
        QTest::mouseClick(static_cast<QWindow *>(panel), Qt::LeftButton, {}, centre("code"));
        for (QChar c : QStringLiteral("LUMORA-TRY-100"))
            QTest::keyClick(static_cast<QWindow *>(panel), c.toLatin1());
        QTRY_COMPARE(session.walletForm().code(), QStringLiteral("LUMORA-TRY-100"));
        QTest::mouseClick(static_cast<QWindow *>(panel), Qt::LeftButton, {}, centre("redeem"));
        QTRY_COMPARE(child(panel, "notice")->property("text").toString(),
                     QStringLiteral("兑换成功，100 积分已到账。"));
        // 600 of 1100 now: the icon follows.
        QTRY_COMPARE(item.toolTip().second, QStringLiteral("55%"));
        QTRY_VERIFY(same(item.pixmap(24), trayImage(session.ratio(), true, 24)));

        // Launch: Codex starts in the account's profile folder.
        QTest::mouseClick(static_cast<QWindow *>(panel), Qt::LeftButton, {}, centre("launch"));
        QTRY_COMPARE_WITH_TIMEOUT(child(panel, "notice")->property("text").toString(),
                                  Texts::Session::launchSent, 60000);
        QTRY_VERIFY(QFileInfo::exists(noted));
        QFile started(noted);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(started.readAll()),
                 "home=" + Launcher::folder(session.profile()) + "\n");
        QVERIFY(!session.failed());
        started.close();

        // The own configuration: Codex starts outside any profile.
        QVERIFY(QFile::remove(noted));
        QTest::mouseClick(static_cast<QWindow *>(panel), Qt::LeftButton, {}, centre("original"));
        QTRY_VERIFY(QFileInfo::exists(noted));
        started.setFileName(noted);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(started.readAll(), QByteArray("home=\n"));
        QTRY_VERIFY(!session.busy());
        QVERIFY(!session.failed());

        // "打开主窗口" brings the main window forward and gives it the focus; the panel, having
        // lost it, hides.
        QTest::mouseClick(static_cast<QWindow *>(panel), Qt::LeftButton, {}, centre("openMain"));
        QTRY_VERIFY(main.isVisible());
        QTRY_VERIFY(main.isActive());
        QTRY_VERIFY(!panel->isVisible());

        // A click right after the panel lost the focus is the click that took it: the panel
        // stays closed. Later clicks toggle it.
        item.activate();
        QTRY_COMPARE(activations.count(), 2);
        QVERIFY(!panel->isVisible());
        tray.setBlurClick(std::chrono::milliseconds(0));
        item.activate();
        QTRY_VERIFY(panel->isVisible());
        item.activate();
        QTRY_VERIFY(!panel->isVisible());

        // The item's menu, where GNOME's host goes on a left click: the figures a glance needs,
        // then the actions.
        QStringList texts;
        for (const auto &[label, check] : item.menu())
            texts += label;
        QCOMPARE(texts,
                 QStringList({QStringLiteral("剩余额度 55% · 600 积分"),
                              child(panel, "today")->property("text").toString(), Texts::Ui::launch,
                              QString(), Texts::Ui::openWindow, Texts::Ui::startAtLogin,
                              Texts::Ui::creditAlerts, QString(), Texts::Ui::quit}));
        QVERIFY(texts.at(1).startsWith(Texts::Ui::todaySpent));
        main.hide();
        QVERIFY(item.choose(Texts::Ui::openWindow));
        QTRY_VERIFY(main.isVisible());
    }

    // The program itself: in a desktop with a tray it lives on there when its window closes, and
    // the tray's menu quits it; without one, closing the window quits.
    void program()
    {
        const QString program = qEnvironmentVariable("LUMORA_BIN");
        QVERIFY(!program.isEmpty());
        Child lumora(program);
        QVERIFY(lumora.waitForStarted());
        // The program's item, known by the process that owns it.
        auto registered = [&] {
            QDBusInterface watch(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                 QStringLiteral("/StatusNotifierWatcher"),
                                 QStringLiteral("org.kde.StatusNotifierWatcher"));
            for (const QString &item :
                 watch.property("RegisteredStatusNotifierItems").toStringList()) {
                const QString owner = item.left(item.indexOf(u'/'));
                if (QDBusConnection::sessionBus().interface()->servicePid(owner).value() ==
                    uint(lumora.processId()))
                    return item;
            }
            return QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!registered().isEmpty(), 15000);
        const QString name = registered();
        const Item item{name.left(name.indexOf(u'/')), name.mid(name.indexOf(u'/'))};
        QTRY_COMPARE(item.sizes(), traySizes());
        QTRY_COMPARE_WITH_TIMEOUT(shownWindows().size(), 1, 15000);
        // A StatusNotifier host needs no Qt Widgets: the program has not loaded them.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(lumora.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("liblumora-app.so"));
        QVERIFY(!mapped.contains("libQt6Widgets"));
        QVERIFY(!mapped.contains("liblumora-xembed.so"));
        QVERIFY2(shownWindows().constFirst().endsWith(QStringLiteral(" 1060x740")),
                 qPrintable(shownWindows().constFirst()));

        // Closed, the window goes and the program stays.
        closeByControl(shownWindows().constFirst());
        QTRY_COMPARE(shownWindows().size(), 0);
        QCOMPARE(lumora.state(), QProcess::Running);

        // A click on the item opens the panel, 300 wide.
        item.activate();
        QTRY_COMPARE(shownWindows().size(), 1);
        QVERIFY2(shownWindows().constFirst().contains(QStringLiteral(" 300x")),
                 qPrintable(shownWindows().constFirst()));

        // "退出 Lumora" from the item's menu ends it.
        QDBusMessage layout = QDBusMessage::createMethodCall(
            item.service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("GetLayout"));
        layout << 0 << -1 << QStringList();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(layout);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(menuEntry(reply.arguments().at(1).value<QDBusArgument>(), Texts::Ui::openWindow) >
                     0,
                 true);
        const int quit = menuEntry(reply.arguments().at(1).value<QDBusArgument>(), Texts::Ui::quit);
        QVERIFY(quit > 0);
        QDBusMessage click = QDBusMessage::createMethodCall(
            item.service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
            QStringLiteral("Event"));
        click << quit << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
        QDBusConnection::sessionBus().call(click);
        QVERIFY(lumora.waitForFinished(15000));
        QCOMPARE(lumora.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lumora.exitCode(), 0);

        // A desktop without a tray (a session bus of its own, without the watcher): the window
        // alone, and closing it quits.
        // (As closed as the test desktop's own bus: nothing of the machine's can be started.)
        QStringList bus{QStringLiteral("--"), program};
        if (const QString config = qEnvironmentVariable("LUMORA_DESKTOP_BUS_CONFIG");
            !config.isEmpty())
            bus.prepend(QStringLiteral("--config-file=") + config);
        Child alone(QStringLiteral("dbus-run-session"), bus);
        QVERIFY(alone.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(shownWindows().size(), 1, 15000);
        closeByControl(shownWindows().constFirst());
        QVERIFY(alone.waitForFinished(15000));
        QCOMPARE(alone.exitCode(), 0);
    }

    // Pictures for a person to look at: the image at several ratios on a light and a dark panel,
    // and the panel signed out, usable (with held and queued lines) and not usable.
    void gallery()
    {
        const QString dir = qEnvironmentVariable("LUMORA_GALLERY");
        QVERIFY2(!dir.isEmpty(), "LUMORA_GALLERY names the folder for the pictures");
        QVERIFY(QDir().mkpath(dir));

        // The tray's picture at each slot size, as a panel shows it: on a light panel (left) and
        // a dark one (right), at its own size and four times larger for a closer look.
        const QList<std::pair<double, bool>> states = {{0, false},   {0, true},    {0.05, true},
                                                       {0.37, true}, {0.82, true}, {1.0, true},
                                                       {-0.05, true}};
        const QList<int> sizes = traySizes();
        for (int zoom : {1, 4}) {
            int width = 16;
            for (int size : sizes)
                width += size * zoom + 12;
            const int rowHeight = 96 * zoom + 12;
            QImage sheet(2 * width, int(states.size()) * rowHeight + 12, QImage::Format_ARGB32);
            QPainter p(&sheet);
            p.fillRect(QRect(0, 0, width, sheet.height()), QColor(239, 240, 241));
            p.fillRect(QRect(width, 0, width, sheet.height()), QColor(28, 28, 28));
            for (int i = 0; i < states.size(); ++i) {
                const auto [ratio, signedIn] = states[i];
                for (int half : {0, width}) {
                    int x = half + 16;
                    for (int size : sizes) {
                        const QImage image = trayImage(ratio, signedIn, size);
                        const QRect to(x, 12 + i * rowHeight + (96 - size) * zoom / 2, size * zoom,
                                       size * zoom);
                        p.drawImage(to, image); // nearest: each pixel a square
                        x += size * zoom + 12;
                    }
                }
            }
            p.end();
            QVERIFY(sheet.save(dir + (zoom == 1 ? QStringLiteral("/tray-squares.png")
                                                : QStringLiteral("/tray-squares-4x.png"))));
        }

        relay.patchAccount("empty", {{"plans", QJsonArray()}});
        const QList<std::pair<QString, QString>> panels = {
            {QString(), QStringLiteral("signed-out")},
            {QStringLiteral("demo"), QStringLiteral("usable")},
            {QStringLiteral("empty"), QStringLiteral("not-usable")},
            {QStringLiteral("demo"), QStringLiteral("failure-notice")},
        };
        for (const auto &[account, name] : panels) {
            Session session(relay.base());
            if (!account.isEmpty()) QVERIFY(signIn(session, account));
            if (name == QStringLiteral("failure-notice")) {
                session.walletForm().setCode(QStringLiteral("NOPE-0000"));
                session.walletForm().redeem();
                QTRY_VERIFY(session.failed());
            }
            auto window = panelFor(session);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            QSignalSpy frames(window.get(), &QQuickWindow::frameSwapped);
            window->update();
            QVERIFY(frames.count() > 0 || frames.wait());
            QVERIFY(window->grabWindow().save(dir + QStringLiteral("/panel-") + name +
                                              QStringLiteral(".png")));
        }
    }
};

QTEST_MAIN(TestTray)
#include "test_tray.moc"
