// Waiting for the desktop's tray (see TrayHost.h).
#include "app/TrayHost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>

namespace {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

} // namespace

bool TrayHost::present()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (!bus.interface()->isServiceRegistered(watcherName).value()) return false;
    QDBusInterface watch(watcherName, watcherPath, watcherName, bus);
    return watch.property("IsStatusNotifierHostRegistered").toBool();
}

TrayHost::TrayHost(std::chrono::milliseconds span, std::function<void(bool)> then, QObject *parent)
    : QObject(parent), done(std::move(then)),
      watcher(new QDBusServiceWatcher(watcherName, QDBusConnection::sessionBus(),
                                      QDBusServiceWatcher::WatchForRegistration, this))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A watcher that comes, or a host that registers with the one that is there.
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHost::look);
    bus.connect(watcherName, watcherPath, watcherName,
                QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(look()));
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, this, [this] { finish(false); });
    limit.start(span);
    QTimer::singleShot(0, this, &TrayHost::look);
}

void TrayHost::look()
{
    if (present()) finish(true);
}

void TrayHost::finish(bool found)
{
    if (!done) return;
    limit.stop();
    watcher->setWatchedServices({});
    QDBusConnection::sessionBus().disconnect(watcherName, watcherPath, watcherName,
                                             QStringLiteral("StatusNotifierHostRegistered"), this,
                                             SLOT(look()));
    auto then = std::move(done);
    done = nullptr;
    then(found);
}
