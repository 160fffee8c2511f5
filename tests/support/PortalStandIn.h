// A small stand-in for the desktop portal's Settings interface (no portal runs in the test
// desktop), run as a process of its own on the session bus like the real one. It answers ReadOne
// (and the older Read) from a table and announces SettingChanged. The test drives it over its
// standard input with one command a line, each answered by "ok":
//   set <namespace> <key> u:<number>|b:<true|false>    sets a value as present, quietly
//   change <namespace> <key> u:<number>|b:<true|false> sets a value and announces it
//   clear                                              forgets every value, serves version 2
//   version <number>                                   below 2 it knows only Read, as old portals
//   hold                                               keeps every read unanswered from now on
//   release                                            answers the reads kept, and the next at once
//   held                                               answered "ok <n>": the reads kept unanswered
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProcess>

// The portal's names of the settings the program reads.
namespace PortalNames {
inline const QString appearance = QStringLiteral("org.freedesktop.appearance");
inline const QString reducedMotion = QStringLiteral("reduced-motion");
inline const QString colorScheme = QStringLiteral("color-scheme");
inline const QString gnome = QStringLiteral("org.gnome.desktop.interface");
inline const QString enableAnimations = QStringLiteral("enable-animations");
} // namespace PortalNames

class PortalService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Serves the portal under `name` until standard input closes; the process's main. `settings`
    // are the values present from the start, three words each as in "set".
    static int run(const QString &name, const QStringList &settings);

    QHash<QString, QVariant> values;
    uint version = 2;
    bool holding = false;
    QList<QDBusMessage> held;

    // The reply to the read `call` from the values as they are now.
    QDBusMessage answer(const QDBusMessage &call) const;

public slots:
    QDBusVariant ReadOne(const QString &space, const QString &key);
    QDBusVariant Read(const QString &space, const QString &key);

private:
    void serve();
};

// The test's handle on a running stand-in.
class PortalStandIn
{
public:
    struct Setting
    {
        QString space;
        QString key;
        QVariant value;
    };

    // Starts the stand-in (this very test program run with "--portal <name>"), with `settings`
    // present before it takes the name.
    explicit PortalStandIn(const QString &name = QStringLiteral("org.freedesktop.portal.Desktop"),
                           const QList<Setting> &settings = {});
    ~PortalStandIn();
    bool running() const { return ready; }

    void preset(const QString &space, const QString &key, const QVariant &value);
    void change(const QString &space, const QString &key, const QVariant &value);
    void clear();
    void setVersion(uint version);
    void hold();
    void release();
    int held();

private:
    QByteArray command(const QByteArray &line);

    QProcess process;
    bool ready = false;
};
