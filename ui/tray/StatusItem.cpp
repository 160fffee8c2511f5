// The StatusNotifierItem (see StatusItem.h).
#include "ui/tray/StatusItem.h"

#include "ui/Shell.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QtEndian>

namespace {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

void registerTypes()
{
    static const bool once = [] {
        qDBusRegisterMetaType<IconPixmap>();
        qDBusRegisterMetaType<IconPixmaps>();
        qDBusRegisterMetaType<ItemToolTip>();
        return true;
    }();
    Q_UNUSED(once);
}

} // namespace

IconPixmap IconPixmap::from(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    IconPixmap out{argb.width(), argb.height(), QByteArray()};
    out.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
    char *to = out.bytes.data();
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, to += 4)
            qToBigEndian<quint32>(line[x], to);
    }
    return out;
}

QDBusArgument &operator<<(QDBusArgument &arg, const IconPixmap &pixmap)
{
    arg.beginStructure();
    arg << pixmap.width << pixmap.height << pixmap.bytes;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, IconPixmap &pixmap)
{
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.bytes;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const ItemToolTip &tip)
{
    arg.beginStructure();
    arg << tip.icon << tip.pixmaps << tip.title << tip.text;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, ItemToolTip &tip)
{
    arg.beginStructure();
    arg >> tip.icon >> tip.pixmaps >> tip.title >> tip.text;
    arg.endStructure();
    return arg;
}

bool StatusItem::watched()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(watcherName).value();
}

StatusItem::StatusItem(QObject *menuObject, QObject *parent)
    : QObject(parent),
      watcher(watcherName, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration)
{
    registerTypes();
    tip.title = title();
    // The name hosts know the item by: one per item and process, as the protocol describes.
    static int made = 0;
    name = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
               .arg(QCoreApplication::applicationPid())
               .arg(++made);
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.registerObject(path, this,
                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                           QDBusConnection::ExportAllProperties);
    bus.registerObject(menuPath, menuObject,
                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                           QDBusConnection::ExportAllProperties);
    bus.registerService(name);
    // A panel that starts (or starts again) brings a new watcher, which knows no items.
    connect(&watcher, &QDBusServiceWatcher::serviceRegistered, this,
            &StatusItem::registerWithWatcher);
    registerWithWatcher();
}

StatusItem::~StatusItem()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(name);
    bus.unregisterObject(menuPath);
    bus.unregisterObject(path);
}

void StatusItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        watcherName, watcherPath, watcherName, QStringLiteral("RegisterStatusNotifierItem"));
    call << name;
    QDBusConnection::sessionBus().callWithCallback(call, this, SIGNAL(registered()));
}

void StatusItem::setIcon(const QList<QImage> &squares)
{
    icon.clear();
    for (const QImage &square : squares)
        icon += IconPixmap::from(square);
    emit NewIcon();
}

void StatusItem::setToolTip(const QString &text)
{
    if (text == tip.text) return;
    tip.text = text;
    emit NewToolTip();
}

void StatusItem::Activate(int x, int y)
{
    const QByteArray given = std::exchange(token, QByteArray());
    emit activated(x == 0 && y == 0 ? QPoint() : QPoint(x, y), given);
}

void StatusItem::SecondaryActivate(int x, int y)
{
    Activate(x, y);
}

void StatusItem::ContextMenu(int, int)
{
    // The item has a menu of its own on the bus (Menu), which every host shows itself.
    token.clear();
}

void StatusItem::Scroll(int, const QString &) {}

void StatusItem::ProvideXdgActivationToken(const QString &given)
{
    token = given.toUtf8();
    // The host hands one over also before a click on an entry of the item's menu (GNOME's
    // "打开主窗口"), whose handler opens the window without a token of its own.
    Shell::instance()->offerToken(given);
}
