// The real desktop portal with a backend of the test's own.
#include "tests/support/DesktopPortal.h"

#include "tests/support/Files.h"

#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QtTest>

void DesktopPortal::serve(QObject *backend, const QString &name, const QString &interface,
                          const QString &portals)
{
    backendName = QStringLiteral("org.freedesktop.impl.portal.desktop.") + name;
    bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, backendName);
    QVERIFY(
        bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), backend,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    QVERIFY(bus.registerService(backendName));
    QVERIFY(writeFile(portals + u'/' + name + QStringLiteral(".portal"),
                      "[portal]\nDBusName=" + backendName.toUtf8() + "\nInterfaces=" +
                          interface.toUtf8() + ";\nUseIn=" + desktop.toUtf8() + "\n",
                      false));
}

void DesktopPortal::withdraw()
{
    bus.unregisterService(backendName);
    QDBusConnection::disconnectFromBus(backendName);
}

void DesktopPortal::start(const QString &portals)
{
    QVERIFY(stop());
    const QString program = QStringLiteral("/usr/libexec/xdg-desktop-portal");
    QVERIFY2(QFileInfo(program).isExecutable(), "xdg-desktop-portal is not installed");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portals);
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {QStringLiteral("--replace")});
    QVERIFY(process.waitForStarted());
    // Asked without starting one: the bus would otherwise start a portal of its own.
    QDBusConnectionInterface *names = QDBusConnection::sessionBus().interface();
    QTRY_COMPARE_WITH_TIMEOUT(
        names->servicePid(QStringLiteral("org.freedesktop.portal.Desktop")).value(),
        uint(process.processId()), 20000);
}

bool DesktopPortal::stop()
{
    if (!running()) return true;
    process.terminate();
    return process.waitForFinished();
}
