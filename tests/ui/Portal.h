// A small stand-in for the desktop portal's Settings interface on the test's session bus: no
// portal runs in the test desktop. It answers ReadOne from a table and announces SettingChanged
// like the real one.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QObject>

class Portal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit Portal(QDBusConnection bus) : bus(bus) {}

    bool publish()
    {
        return bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    // Sets a value as present at start, without announcing it.
    void preset(const QString &space, const QString &key, const QVariant &value)
    {
        values.insert(space + QLatin1Char('\n') + key, value);
    }
    void clear() { values.clear(); }

    // Changes a value and announces it.
    void change(const QString &space, const QString &key, const QVariant &value)
    {
        preset(space, key, value);
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << space << key << QVariant::fromValue(QDBusVariant(value));
        bus.send(signal);
    }

public slots:
    QDBusVariant ReadOne(const QString &space, const QString &key)
    {
        const auto it = values.constFind(space + QLatin1Char('\n') + key);
        if (it == values.cend()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("Requested setting not found"));
            return {};
        }
        return QDBusVariant(*it);
    }

private:
    QDBusConnection bus;
    QHash<QString, QVariant> values;
};
