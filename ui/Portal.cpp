// Reading and following the desktop's settings through the portal, without waiting for it.
#include "ui/Portal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <utility>

namespace {

const QString settings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString reducedMotion = QStringLiteral("reduced-motion");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimations = QStringLiteral("enable-animations");

} // namespace

QVariant Portal::unwrap(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

Portal::Portal(QDBusConnection connection, QString name, QObject *parent)
    : QObject(parent), bus(std::move(connection)), portal(std::move(name))
{
    if (!bus.isConnected()) return;
    // A portal that starts later, restarts, or gives way to another is read anew.
    watcher.setConnection(bus);
    watcher.addWatchedService(portal);
    watcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) {
                if (!owner.isEmpty()) load();
            });
    // Subscribed before asking, so that no change falls between the answer and the subscription.
    // QtDBus finds the slot's argument types by name, and learns the name of QDBusVariant only
    // when its own thread has set the connection up: named here, it is known in time.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(portal, QString(path), settings, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    load();
}

Portal *Portal::instance()
{
    static Portal *one = new Portal(QDBusConnection::sessionBus());
    return one;
}

void Portal::load()
{
    ++round;
    waiting = 2;
    read(appearance, reducedMotion, [this](const QVariant &value) {
        if (apply(Source::Appearance, value)) {
            settle();
            return;
        }
        // Without the portal's own setting GNOME's decides, unless the portal's arrives first.
        if (source == Source::Appearance) source = Source::None;
        read(gnome, enableAnimations, [this](const QVariant &animations) {
            if (source != Source::Appearance) apply(Source::Gnome, animations);
            settle();
        });
    });
    read(appearance, colorSchemeKey, [this](const QVariant &value) {
        follow(value);
        settle();
    });
}

void Portal::read(const QString &space, const QString &key,
                  std::function<void(const QVariant &)> done, const char *method)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(portal, QString(path), settings, QLatin1String(method));
    call << space << key;
    auto *watch = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this,
            [this, space, key, done = std::move(done), method,
             mine = round](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                if (mine != round) return;
                const QDBusMessage reply = w->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    done(unwrap(reply.arguments().constFirst()));
                // ReadOne is the current call; portals before version 2 know only Read.
                else if (qstrcmp(method, "ReadOne") == 0 &&
                         reply.errorName() ==
                             QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
                    read(space, key, done, "Read");
                else
                    done({});
            });
}

bool Portal::apply(Source from, const QVariant &value)
{
    bool next = reduced;
    if (from == Source::Appearance) {
        // 0: no preference, 1: reduced motion.
        bool ok = false;
        const uint v = value.toUInt(&ok);
        if (!ok) return false;
        next = v == 1;
    } else {
        if (!value.isValid() || !value.canConvert<bool>()) return false;
        next = !value.toBool();
    }
    source = from;
    if (next != reduced) {
        reduced = next;
        emit reduceMotionChanged();
    }
    return true;
}

void Portal::follow(const QVariant &value)
{
    // 0: no preference, 1: prefers dark, 2: prefers light; anything else counts as no preference.
    bool ok = false;
    const uint v = value.toUInt(&ok);
    if (!ok) return;
    const Scheme next = v == 1 ? Scheme::Dark : v == 2 ? Scheme::Light : Scheme::None;
    if (next == scheme) return;
    scheme = next;
    emit colorSchemeChanged();
}

void Portal::settle()
{
    if (--waiting == 0) emit answered();
}

void Portal::settingChanged(const QString &space, const QString &key, const QDBusVariant &value)
{
    const QVariant v = unwrap(value.variant());
    if (space == appearance && key == reducedMotion)
        apply(Source::Appearance, v);
    else if (space == gnome && key == enableAnimations && source != Source::Appearance)
        apply(Source::Gnome, v);
    else if (space == appearance && key == colorSchemeKey)
        follow(v);
}
