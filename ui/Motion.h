// The desktop's reduce-motion setting, read from the XDG desktop portal's Settings interface at
// start and followed on change. The portal's own "org.freedesktop.appearance reduced-motion" wins
// where the portal has it; otherwise GNOME's "enable-animations" is used; with neither, motion is
// on.
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

class Motion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduce READ reduce NOTIFY reduceChanged)

public:
    // Reads the setting from the portal `name` on `bus` and subscribes to its changes.
    explicit Motion(const QDBusConnection &bus, const QString &name = QString::fromLatin1(service),
                    QObject *parent = nullptr);

    // The one instance the views use, on the session bus.
    static Motion *instance();
    static Motion *create(QQmlEngine *, QJSEngine *);

    bool reduce() const { return reduced; }

    static constexpr const char *service = "org.freedesktop.portal.Desktop";
    static constexpr const char *path = "/org/freedesktop/portal/desktop";
    static constexpr const char *interface = "org.freedesktop.portal.Settings";

signals:
    void reduceChanged();

private slots:
    void settingChanged(const QString &space, const QString &key, const QDBusVariant &value);

private:
    enum class Source { None, Appearance, Gnome };

    // The value of one portal setting, or an invalid variant when the portal lacks it.
    QVariant read(const QString &space, const QString &key);
    // Reads the setting anew: at start and whenever the portal (re)appears on the bus.
    void load();
    void apply(Source from, const QVariant &value);

    QDBusConnection bus;
    QString portal;
    QDBusServiceWatcher watcher;
    Source source = Source::None;
    bool reduced = false;
};
