// The portal's FileChooser, one question at a time (see FileRequest.h).
#include "ui/window/FileRequest.h"

#include "ui/Portal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QStringList>

namespace {

const QString portalPath = Portal::path;
const QString fileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

// A portal that does not answer counts as none: the user gets our dialog rather than nothing.
constexpr int patience = 10000;

QStringList textList(const QVariant &value)
{
    const QVariant v = Portal::unwrap(value);
    if (v.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QStringList>(v.value<QDBusArgument>());
    return v.toStringList();
}

} // namespace

FileRequest::FileRequest(QObject *parent)
    : QObject(parent), bus(QDBusConnection::sessionBus()), service(Portal::service)
{
    vanish.setConnection(bus);
    vanish.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    // A portal that leaves the bus, or gives way to another, takes its dialog along, and no
    // answer will come.
    connect(&vanish, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        if (state != State::Waiting) return;
        forgetRequest();
        state = State::Idle;
        emit answered({});
    });
}

FileRequest::~FileRequest()
{
    if (state == State::Waiting && !request.isEmpty())
        bus.send(QDBusMessage::createMethodCall(service, request, requestInterface,
                                                QStringLiteral("Close")));
}

void FileRequest::ask(const QString &method, const QVariantMap &options, QWindow *window,
                      uint version)
{
    if (state != State::Idle) return;
    state = State::Asking;
    parentWindow = window;
    const int mine = ++serial;
    if (!bus.isConnected()) {
        refuse();
        return;
    }
    // Whether the portal has a FileChooser at all: without a backend for it the portal lacks
    // the interface, and without a portal the call fails.
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, portalPath, properties, QStringLiteral("Get"));
    get << fileChooser << QStringLiteral("version");
    auto *watch = new QDBusPendingCallWatcher(bus.asyncCall(get, patience), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this,
            [this, mine, method, options, version](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                if (mine != serial || state != State::Asking) return;
                const QDBusMessage reply = w->reply();
                const uint served =
                    reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                        ? Portal::unwrap(reply.arguments().constFirst()).toUInt()
                        : 0;
                if (served >= version)
                    send(method, options);
                else
                    refuse();
            });
}

void FileRequest::send(const QString &method, const QVariantMap &options)
{
    state = State::Waiting;
    const int mine = serial;
    // The portal answers on a request object whose path it derives from our bus name and a
    // token of ours; listening there before asking catches an answer however fast it comes.
    // Unique in the process: the project-folder chooser and the export ask the same portal.
    static int tokens = 0;
    const QString token = QStringLiteral("lumora%1").arg(++tokens);
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    request = portalPath + QStringLiteral("/request/") + sender + u'/' + token;
    bus.connect(service, request, requestInterface, QStringLiteral("Response"), this,
                SLOT(response(uint, QVariantMap)));
    vanish.setWatchedServices({service});

    // The dialog is modal to our window; the portal knows windows of X11 by their id, and a
    // Wayland window only through an exported handle that Qt does not give.
    QString parent;
    if (parentWindow && QGuiApplication::platformName() == QLatin1String("xcb"))
        parent = QStringLiteral("x11:") + QString::number(parentWindow->winId(), 16);
    QVariantMap asked = options;
    asked.insert(QStringLiteral("handle_token"), token);
    // No title: the desktop's own.
    QDBusMessage call = QDBusMessage::createMethodCall(service, portalPath, fileChooser, method);
    call << parent << QString() << asked;
    auto *watch = new QDBusPendingCallWatcher(bus.asyncCall(call, patience), this);
    connect(
        watch, &QDBusPendingCallWatcher::finished, this, [this, mine](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            if (mine != serial || state != State::Waiting) return;
            const QDBusMessage reply = w->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                forgetRequest();
                refuse();
                return;
            }
            // Portals before 0.9 chose the request's path themselves.
            const QString handle = reply.arguments().constFirst().value<QDBusObjectPath>().path();
            if (!handle.isEmpty() && handle != request) {
                forgetRequest();
                request = handle;
                bus.connect(service, request, requestInterface, QStringLiteral("Response"), this,
                            SLOT(response(uint, QVariantMap)));
            }
        });
}

void FileRequest::response(uint code, const QVariantMap &results)
{
    if (state != State::Waiting) return;
    // 0: chosen; 1: cancelled; 2: ended otherwise (closing the dialog's window, for one).
    QUrl chosen;
    if (code == 0) {
        const QStringList uris = textList(results.value(QStringLiteral("uris")));
        if (!uris.isEmpty()) chosen = QUrl(uris.constFirst());
    }
    forgetRequest();
    state = State::Idle;
    emit answered(chosen);
}

void FileRequest::forgetRequest()
{
    if (request.isEmpty()) return;
    bus.disconnect(service, request, requestInterface, QStringLiteral("Response"), this,
                   SLOT(response(uint, QVariantMap)));
    request.clear();
}

void FileRequest::refuse()
{
    state = State::Idle;
    emit unavailable();
}

void FileRequest::close()
{
    if (state == State::Waiting && !request.isEmpty()) {
        // The portal ends the desktop's dialog and, for a closed request, answers nothing.
        bus.send(QDBusMessage::createMethodCall(service, request, requestInterface,
                                                QStringLiteral("Close")));
        forgetRequest();
    }
    state = State::Idle;
}
