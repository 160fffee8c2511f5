// Reading and following the reduce-motion setting through the desktop portal.
#include "Motion.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QQmlEngine>

namespace {

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString reducedMotion = QStringLiteral("reduced-motion");
const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimations = QStringLiteral("enable-animations");

// A portal that is slow to answer must not hold the window back for long.
constexpr int patience = 1500;

// The portal wraps values in variants, the older Read call in two of them.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

Motion::Motion(const QDBusConnection &connection, const QString &name, QObject *parent)
    : QObject(parent), bus(connection), portal(name)
{
    if (!bus.isConnected()) return;
    watcher.setConnection(bus);
    watcher.addWatchedService(portal);
    watcher.setWatchMode(QDBusServiceWatcher::WatchForRegistration);
    connect(&watcher, &QDBusServiceWatcher::serviceRegistered, this, &Motion::load);
    // Read first: a signal subscription made on a connection that has not carried a call yet can
    // go unheard with QtDBus 6.4.
    load();
    bus.connect(portal, path, interface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void Motion::load()
{
    if (const QVariant v = read(appearance, reducedMotion); v.isValid())
        apply(Source::Appearance, v);
    else if (const QVariant g = read(gnome, enableAnimations); g.isValid())
        apply(Source::Gnome, g);
}

Motion *Motion::instance()
{
    static Motion *one = new Motion(QDBusConnection::sessionBus());
    return one;
}

Motion *Motion::create(QQmlEngine *, QJSEngine *)
{
    Motion *one = instance();
    QQmlEngine::setObjectOwnership(one, QQmlEngine::CppOwnership);
    return one;
}

QVariant Motion::read(const QString &space, const QString &key)
{
    // ReadOne is the current call; portals before version 2 only know Read.
    for (const char *method : {"ReadOne", "Read"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(portal, path, interface, method);
        call << space << key;
        const QDBusMessage reply = bus.call(call, QDBus::Block, patience);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            return unwrap(reply.arguments().constFirst());
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            return {};
    }
    return {};
}

void Motion::apply(Source from, const QVariant &value)
{
    bool next = reduced;
    if (from == Source::Appearance) {
        // 0: no preference, 1: reduced motion.
        bool ok = false;
        const uint v = value.toUInt(&ok);
        if (!ok) return;
        next = v == 1;
    } else {
        if (!value.canConvert<bool>()) return;
        next = !value.toBool();
    }
    source = from;
    if (next != reduced) {
        reduced = next;
        emit reduceChanged();
    }
}

void Motion::settingChanged(const QString &space, const QString &key, const QDBusVariant &value)
{
    if (space == appearance && key == reducedMotion)
        apply(Source::Appearance, unwrap(value.variant()));
    else if (space == gnome && key == enableAnimations && source != Source::Appearance)
        apply(Source::Gnome, unwrap(value.variant()));
}
