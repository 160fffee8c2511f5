// Notifications through the desktop's notification server (see Notifications.h).
#include "app/Notifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QVariantMap>

const QString Notifications::service = QStringLiteral("org.freedesktop.Notifications");

namespace {

const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
const QString gtkService = QStringLiteral("org.gtk.Notifications");
const QString appId = QStringLiteral("app.lumora.Lumora");

bool gnomeSession()
{
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP")
        .split(QLatin1Char(':'))
        .contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
}

QDBusMessage method(const QString &name)
{
    return QDBusMessage::createMethodCall(Notifications::service, objectPath, interfaceName, name);
}

} // namespace

Notifications::Notifications(QObject *parent)
    : QObject(parent),
      watcher(new QDBusServiceWatcher(service, QDBusConnection::sessionBus(),
                                      QDBusServiceWatcher::WatchForOwnerChange, this))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    watcher->addWatchedService(gtkService);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        gtk.reset();
        actions.reset();
        shown.clear();
        tokens.clear();
    });
    bus.connect(service, objectPath, interfaceName, QStringLiteral("ActivationToken"), this,
                SLOT(activationToken(uint, QString)));
    bus.connect(service, objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(service, objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                SLOT(closed(uint, uint)));
}

Notifications::~Notifications() = default;

void Notifications::send(const QString &group, const QString &summary, const QString &body,
                         const QString &action, const QString &label)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    if (!gtk) {
        if (!bus.interface()->isServiceRegistered(gtkService)) {
            gtk = false;
        } else {
            // GNOME Shell names itself so; where no freedesktop server answers, the session does.
            auto *pending = new QDBusPendingCallWatcher(
                bus.asyncCall(method(QStringLiteral("GetServerInformation"))), this);
            connect(pending, &QDBusPendingCallWatcher::finished, this,
                    [this, pending, group, summary, body, action, label] {
                        pending->deleteLater();
                        const QDBusMessage reply = pending->reply();
                        gtk =
                            reply.type() == QDBusMessage::ReplyMessage
                                ? reply.arguments().value(1).toString() == QLatin1String("GNOME") ||
                                      gnomeSession()
                                : gnomeSession();
                        send(group, summary, body, action, label);
                    });
            return;
        }
    }
    if (*gtk) {
        addGtk(group, summary, body, action, label);
        return;
    }
    if (actions || action.isEmpty()) {
        notify(group, summary, body, action, label);
        return;
    }
    // The server's capabilities first, asked without waiting; the notification follows them.
    auto *pending =
        new QDBusPendingCallWatcher(bus.asyncCall(method(QStringLiteral("GetCapabilities"))), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, pending, group, summary, body, action, label] {
                pending->deleteLater();
                const QDBusPendingReply<QStringList> reply = *pending;
                if (reply.isError()) return; // no server: nobody to tell
                actions = reply.value().contains(QStringLiteral("actions"));
                notify(group, summary, body, action, label);
            });
}

void Notifications::notify(const QString &group, const QString &summary, const QString &body,
                           const QString &action, const QString &label)
{
    QStringList offered;
    if (!action.isEmpty() && actions.value_or(false)) offered << action << label;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("app.lumora.Lumora"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    QDBusMessage call = method(QStringLiteral("Notify"));
    call << QStringLiteral("Lumora") << shown.value(group, 0u)
         << QStringLiteral("app.lumora.Lumora") << summary << body << offered << hints
         << qint32(-1);
    auto *pending =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, group] {
        pending->deleteLater();
        const QDBusPendingReply<uint> reply = *pending;
        if (!reply.isError()) shown.insert(group, reply.value());
    });
}

void Notifications::addGtk(const QString &group, const QString &summary, const QString &body,
                           const QString &action, const QString &label)
{
    // The group is the notification's id: a new one of the group replaces the one shown. The
    // action comes back as ActivateAction(action) on the program's own bus name (app/Instance).
    QVariantMap notification;
    notification.insert(QStringLiteral("title"), summary);
    notification.insert(QStringLiteral("body"), body);
    if (!action.isEmpty()) {
        QDBusArgument buttons;
        buttons.beginArray(QMetaType::fromType<QVariantMap>());
        buttons << QVariantMap{{QStringLiteral("label"), label},
                               {QStringLiteral("action"), QStringLiteral("app.") + action}};
        buttons.endArray();
        notification.insert(QStringLiteral("buttons"), QVariant::fromValue(buttons));
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(gtkService, QStringLiteral("/org/gtk/Notifications"),
                                       gtkService, QStringLiteral("AddNotification"));
    call << appId << group << notification;
    // The shell refuses a program whose desktop entry it does not know (one run from its build
    // folder): the freedesktop server shows it then, and all later ones.
    auto *pending =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, pending, group, summary, body, action, label] {
                pending->deleteLater();
                if (!pending->isError()) return;
                gtk = false;
                send(group, summary, body, action, label);
            });
}

void Notifications::activationToken(uint id, const QString &token)
{
    // Other programs' tokens come on the same signal; ours are kept until their action comes.
    for (auto at = shown.cbegin(); at != shown.cend(); ++at) {
        if (at.value() == id) {
            tokens.insert(id, token);
            return;
        }
    }
}

void Notifications::actionInvoked(uint id, const QString &action)
{
    // Other programs' notifications announce their actions on the same signal.
    for (auto at = shown.cbegin(); at != shown.cend(); ++at) {
        if (at.value() == id) {
            emit invoked(action, tokens.take(id));
            return;
        }
    }
}

void Notifications::closed(uint id, uint)
{
    tokens.remove(id);
    for (auto at = shown.begin(); at != shown.end(); ++at) {
        if (at.value() == id) {
            shown.erase(at);
            return;
        }
    }
}
