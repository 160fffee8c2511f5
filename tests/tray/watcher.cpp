// sni-watcher: a small StatusNotifierWatcher for the test desktop, which has no panel. It keeps
// the list of registered items (dropping those whose owner leaves the bus) and registers itself
// as the one host, since the test that starts it reads the items the way a host would. It prints
// "ready" once it owns its name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QStringList>

#include <cstdio>

class Watcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

public:
    explicit Watcher(const QDBusConnection &bus)
        : bus(bus), owners(QString(), bus, QDBusServiceWatcher::WatchForUnregistration)
    {
        connect(&owners, &QDBusServiceWatcher::serviceUnregistered, this, &Watcher::gone);
    }

    QStringList RegisteredStatusNotifierItems() const { return items; }
    bool IsStatusNotifierHostRegistered() const { return !hosts.isEmpty(); }
    int ProtocolVersion() const { return 0; }

    void hostSelf(const QString &name) { hosts += name; }

public slots:
    void RegisterStatusNotifierItem(const QString &what)
    {
        // An item names its bus name (its object then is /StatusNotifierItem) or only its path.
        QString service = what;
        QString path = QStringLiteral("/StatusNotifierItem");
        if (what.startsWith(u'/')) {
            service = message().service();
            path = what;
        }
        const QString item = service + path;
        if (items.contains(item)) return;
        items += item;
        owners.addWatchedService(service);
        emit StatusNotifierItemRegistered(item);
    }

    void RegisterStatusNotifierHost(const QString &service)
    {
        if (hosts.contains(service)) return;
        hosts += service;
        owners.addWatchedService(service);
        emit StatusNotifierHostRegistered();
    }

signals:
    void StatusNotifierItemRegistered(const QString &item);
    void StatusNotifierItemUnregistered(const QString &item);
    void StatusNotifierHostRegistered();

private:
    void gone(const QString &service)
    {
        for (const QString &item : QStringList(items)) {
            if (item.startsWith(service + u'/')) {
                items.removeAll(item);
                emit StatusNotifierItemUnregistered(item);
            }
        }
        hosts.removeAll(service);
        owners.removeWatchedService(service);
    }

    QDBusConnection bus;
    QDBusServiceWatcher owners;
    QStringList items;
    QStringList hosts;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fputs("sni-watcher: no session bus\n", stderr);
        return 1;
    }
    Watcher watcher(bus);
    const QString host =
        QStringLiteral("org.kde.StatusNotifierHost-%1").arg(QCoreApplication::applicationPid());
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(host) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fputs("sni-watcher: cannot own org.kde.StatusNotifierWatcher\n", stderr);
        return 1;
    }
    watcher.hostSelf(host);
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}

#include "watcher.moc"
