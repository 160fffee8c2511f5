// The session's one Lumora (see Instance.h).
#include "app/Instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

const QString Instance::name = QStringLiteral("app.lumora.Lumora");
const QString Instance::path = QStringLiteral("/app/lumora/Lumora");
const QStringList Instance::actions = {QStringLiteral("wallet")};

namespace {

const QString interfaceName = QStringLiteral("org.freedesktop.Application");

// How long a later start waits for the first one to answer; a first one still making its window
// answers once its event loop runs.
constexpr int answerMs = 25000;

} // namespace

Instance::Instance(QObject *parent) : QObject(parent) {}

Instance::~Instance()
{
    if (!owned) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(path);
    bus.unregisterService(name);
}

Instance::Claim Instance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return Claim::Alone;
    // The object first: a call that follows the name at once finds it there.
    if (!bus.registerObject(path, this, QDBusConnection::ExportAllSlots)) return Claim::Alone;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owned = true;
        return Claim::Own;
    }
    bus.unregisterObject(path);
    return reply.isValid() ? Claim::Taken : Claim::Alone;
}

bool Instance::forward()
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(name, path, interfaceName, QStringLiteral("Activate"));
    // What the desktop handed this start to let the window that answers take the focus.
    QVariantMap platformData;
    const QString startup = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!startup.isEmpty()) platformData.insert(QStringLiteral("desktop-startup-id"), startup);
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty()) platformData.insert(QStringLiteral("activation-token"), token);
    call << platformData;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, answerMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void Instance::setHandler(Handler handler)
{
    handle = std::move(handler);
    if (handle && waiting) {
        const auto [action, token] = *waiting;
        waiting.reset();
        handle(action, token);
    }
}

QString Instance::tokenOf(const QVariantMap &platformData)
{
    // GLib's launchers put the same Wayland token under both names; an X11 startup id alone
    // ("..._TIME<n>") is passed on too: under X11 the window does not need it, and under Wayland
    // the compositor refuses what is not its own token.
    for (const char *key : {"activation-token", "desktop-startup-id"}) {
        QString token = platformData.value(QLatin1String(key)).toString();
        if (!token.isEmpty()) return token;
    }
    return {};
}

void Instance::run(const QString &action, const QVariantMap &platformData)
{
    const QString token = tokenOf(platformData);
    if (handle)
        handle(action, token);
    else
        waiting = std::pair(action, token);
}

void Instance::Activate(const QVariantMap &platformData)
{
    run({}, platformData);
}

void Instance::Open(const QStringList &, const QVariantMap &platformData)
{
    // Lumora opens no documents: opening is showing the window.
    run({}, platformData);
}

void Instance::ActivateAction(const QString &action, const QVariantList &,
                              const QVariantMap &platformData)
{
    if (!actions.contains(action)) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no action ") + action);
        return;
    }
    run(action, platformData);
}
