// The real xdg-desktop-portal for tests of what the program asks of the desktop: started for a
// desktop of the test's own, it takes its backends only from a folder the test writes, where a
// backend object of the test's (a FileChooser, say) stands on the session bus in the desktop's
// place. Unlike PortalStandIn, nothing of the portal itself is ours.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>

class DesktopPortal
{
public:
    // The desktop the portal is started for; the backends' .portal files name it.
    static inline const QString desktop = QStringLiteral("lumora-test");

    // Puts `backend` on the session bus as org.freedesktop.impl.portal.desktop.<name>, over a
    // connection of its own, and writes <portals>/<name>.portal, by which the portal takes it
    // for `interface` on our desktop. Fails the calling test when any of that does not work.
    void serve(QObject *backend, const QString &name, const QString &interface,
               const QString &portals);
    // Takes the backend off the bus again.
    void withdraw();

    // Starts the portal, reading its backends from `portals`, in place of any portal already on
    // the bus (one this started is stopped first), and waits until it owns its name.
    void start(const QString &portals);
    // Stops the portal this started; false when it did not end.
    bool stop();
    bool running() const { return process.state() != QProcess::NotRunning; }

private:
    QProcess process;
    QString backendName;
    QDBusConnection bus{QString()};
};
