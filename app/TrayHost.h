// The desktop's tray as a start with --background meets it: a StatusNotifierItem host, announced by
// a StatusNotifierWatcher on the session bus. A session's panel may come up after Lumora (both are
// started at login), so the start waits for one, a limited time, before it shows the window
// instead.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class QDBusServiceWatcher;

class TrayHost : public QObject
{
    Q_OBJECT

public:
    // Whether a watcher is on the session bus and says that a host is registered with it.
    static bool present();

    // Calls `then(true)` once a host is present (at the next turn of the event loop when one is
    // there already), or `then(false)` when none came within `limit`; once.
    TrayHost(std::chrono::milliseconds limit, std::function<void(bool)> then,
             QObject *parent = nullptr);

private slots:
    void look();

private:
    void finish(bool found);

    std::function<void(bool)> done;
    QTimer limit;
    QDBusServiceWatcher *watcher;
};
