// A small stand-in for the desktop portal's Settings interface (no portal runs in the test
// desktop), run as a process of its own on the session bus like the real one. It answers ReadOne
// from a table and announces SettingChanged. The test drives it over its standard input with one
// command a line, each answered by "ok":
//   set <namespace> <key> u:<number>|b:<true|false>    sets a value as present, quietly
//   change <namespace> <key> u:<number>|b:<true|false> sets a value and announces it
//   clear                                              forgets every value
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QProcess>

class PortalService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Serves the portal under `name` until standard input closes; the process's main.
    static int run(const QString &name);

    QHash<QString, QVariant> values;

public slots:
    QDBusVariant ReadOne(const QString &space, const QString &key);
};

// The test's handle on a running stand-in.
class Portal
{
public:
    // Starts the stand-in (this very test program run with "--portal <name>").
    explicit Portal(const QString &name);
    ~Portal();
    bool running() const { return ready; }

    void preset(const QString &space, const QString &key, const QVariant &value);
    void change(const QString &space, const QString &key, const QVariant &value);
    void clear();

private:
    void command(const QByteArray &line);

    QProcess process;
    bool ready = false;
};
