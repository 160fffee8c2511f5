// The project-folder chooser: the portal's request and our own dialog's folder listing.
#include "ui/window/Chooser.h"

#include "session/Session.h"
#include "ui/Portal.h"

#include <QCollator>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>

#include <algorithm>

namespace {

const QString portalPath = Portal::path;
const QString fileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

// The FileChooser learnt to pick folders ("directory") in version 3; an older one would offer
// files.
constexpr uint folderVersion = 3;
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

Chooser::Chooser(QObject *parent)
    : QObject(parent), ViewModel(this), bus(QDBusConnection::sessionBus()), service(Portal::service)
{
    vanish.setConnection(bus);
    vanish.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    // A portal that leaves the bus, or gives way to another, takes its dialog along, and no
    // answer will come.
    connect(&vanish, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        if (state != State::Portal) return;
        forgetRequest();
        finish({});
    });
}

Chooser::~Chooser()
{
    // The desktop's dialog does not outlive the program that asked for it.
    if (state == State::Portal)
        bus.send(QDBusMessage::createMethodCall(service, request, requestInterface,
                                                QStringLiteral("Close")));
}

void Chooser::follow(Session &session)
{
    connect(&session, &Session::folderAsked, this, &Chooser::open);
    // Sign-out withdraws the question: the chooser goes, and its late answer is ignored.
    connect(&session, &Session::folderWithdrawn, this, &Chooser::close);
}

void Chooser::sessionSet()
{
    emit sessionChanged();
}

void Chooser::setWindow(QWindow *value)
{
    if (parentWindow == value) return;
    parentWindow = value;
    emit windowChanged();
}

void Chooser::open(const QString &accept)
{
    if (state != State::Closed) return;
    label = accept;
    state = State::Asking;
    const int mine = ++serial;
    if (!bus.isConnected()) {
        openOwn();
        return;
    }
    // Whether the portal has a FileChooser at all: without a backend for it the portal lacks
    // the interface, and without a portal the call fails.
    QDBusMessage get =
        QDBusMessage::createMethodCall(service, portalPath, properties, QStringLiteral("Get"));
    get << fileChooser << QStringLiteral("version");
    auto *watch = new QDBusPendingCallWatcher(bus.asyncCall(get, patience), this);
    connect(watch, &QDBusPendingCallWatcher::finished, this,
            [this, mine](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                if (mine != serial || state != State::Asking) return;
                const QDBusMessage reply = w->reply();
                const uint version =
                    reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                        ? Portal::unwrap(reply.arguments().constFirst()).toUInt()
                        : 0;
                if (version >= folderVersion)
                    askPortal();
                else
                    openOwn();
            });
}

void Chooser::askPortal()
{
    state = State::Portal;
    const int mine = serial;
    // The portal answers on a request object whose path it derives from our bus name and a
    // token of ours; listening there before asking catches an answer however fast it comes.
    const QString token = QStringLiteral("lumora%1").arg(mine);
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    request = portalPath + QStringLiteral("/request/") + sender + u'/' + token;
    bus.connect(service, request, requestInterface, QStringLiteral("Response"), this,
                SLOT(response(uint, QVariantMap)));
    vanish.setWatchedServices({service});

    // The dialog is modal to the main window; the portal knows windows of X11 by their id, and
    // a Wayland window only through an exported handle that Qt does not give.
    QString parent;
    if (parentWindow && QGuiApplication::platformName() == QLatin1String("xcb"))
        parent = QStringLiteral("x11:") + QString::number(parentWindow->winId(), 16);
    const QVariantMap options{
        {QStringLiteral("handle_token"), token}, {QStringLiteral("accept_label"), label},
        {QStringLiteral("modal"), true},         {QStringLiteral("multiple"), false},
        {QStringLiteral("directory"), true},
    };
    // No title, message or starting folder: the desktop's own defaults.
    QDBusMessage call = QDBusMessage::createMethodCall(service, portalPath, fileChooser,
                                                       QStringLiteral("OpenFile"));
    call << parent << QString() << options;
    auto *watch = new QDBusPendingCallWatcher(bus.asyncCall(call, patience), this);
    connect(
        watch, &QDBusPendingCallWatcher::finished, this, [this, mine](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            if (mine != serial || state != State::Portal) return;
            const QDBusMessage reply = w->reply();
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                forgetRequest();
                openOwn();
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

void Chooser::response(uint code, const QVariantMap &results)
{
    if (state != State::Portal) return;
    // 0: chosen; 1: cancelled; 2: ended otherwise (closing the dialog's window, for one).
    QUrl folder;
    if (code == 0) {
        const QStringList uris = textList(results.value(QStringLiteral("uris")));
        if (!uris.isEmpty()) folder = QUrl(uris.constFirst());
    }
    forgetRequest();
    finish(folder);
}

void Chooser::forgetRequest()
{
    if (request.isEmpty()) return;
    bus.disconnect(service, request, requestInterface, QStringLiteral("Response"), this,
                   SLOT(response(uint, QVariantMap)));
    request.clear();
}

void Chooser::close()
{
    if (state == State::Closed) return;
    if (state == State::Portal && !request.isEmpty()) {
        // The portal ends the desktop's dialog and, for a closed request, answers nothing.
        bus.send(QDBusMessage::createMethodCall(service, request, requestInterface,
                                                QStringLiteral("Close")));
        forgetRequest();
    }
    finish({});
}

void Chooser::openOwn()
{
    state = State::Own;
    show(start.isEmpty() ? QDir::homePath() : start);
    emit showingChanged();
}

void Chooser::finish(const QUrl &folder)
{
    const bool own = state == State::Own;
    state = State::Closed;
    if (own) emit showingChanged();
    emit answered(folder);
    if (s) s->answerFolder(folder);
}

void Chooser::show(const QString &path)
{
    shown = QDir::cleanPath(QDir(path).absolutePath());
    below = foldersIn(shown);
    emit folderChanged();
}

bool Chooser::canGoUp() const
{
    return !shown.isEmpty() && !QDir(shown).isRoot();
}

void Chooser::enter(const QString &name)
{
    if (state != State::Own || name.isEmpty() || name.contains(u'/') ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    QDir dir(shown);
    if (dir.cd(name)) show(dir.absolutePath());
}

void Chooser::up()
{
    if (state != State::Own) return;
    QDir dir(shown);
    if (dir.cdUp()) show(dir.absolutePath());
}

void Chooser::choose()
{
    if (state == State::Own) finish(QUrl::fromLocalFile(shown));
}

void Chooser::cancel()
{
    if (state == State::Own) finish({});
}

QStringList Chooser::foldersIn(const QString &path)
{
    // Hidden folders stay out, as in the desktop's own choosers.
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Qt's collation of the C locale is plain code-point order, which puts "10" before "2".
    QLocale language = QLocale::system();
    if (language.language() == QLocale::C) language = QLocale(QLocale::English);
    QCollator order(language);
    order.setNumericMode(true);
    order.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), order);
    return names;
}
