// The XDG desktop portal as the program meets it. Two of the desktop's settings, read from the
// portal's Settings interface and followed on change: whether to reduce motion (the portal's own
// "org.freedesktop.appearance reduced-motion" where the portal has it, GNOME's
// "enable-animations" otherwise) and the preferred colour scheme, which decides the ink of the
// tray image. Nothing waits for the portal: until it answers, and where there is none, motion is
// on and there is no colour preference. The folder chooser's requests go to the same portal and
// share its names and the unwrapping of its variants.
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QLatin1String>
#include <QObject>

#include <functional>

class Portal : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(Scheme colorScheme READ colorScheme NOTIFY colorSchemeChanged)

public:
    // The desktop's colour preference, numbered as the portal numbers it.
    enum class Scheme { None = 0, Dark = 1, Light = 2 };
    Q_ENUM(Scheme)

    // Asks the portal `name` on `bus` for the settings and subscribes to their changes; returns
    // at once.
    explicit Portal(QDBusConnection bus, QString name = service, QObject *parent = nullptr);

    // The one instance the program uses, on the session bus.
    static Portal *instance();

    bool reduceMotion() const { return reduced; }
    Scheme colorScheme() const { return scheme; }

    static constexpr QLatin1String service{"org.freedesktop.portal.Desktop"};
    static constexpr QLatin1String path{"/org/freedesktop/portal/desktop"};

    // A value as the portal sends it, out of the variants it comes wrapped in (the older Read
    // call wraps its answer twice).
    static QVariant unwrap(QVariant value);

signals:
    void reduceMotionChanged();
    void colorSchemeChanged();
    // The portal has answered for every setting (or failed to), at start or after it came anew
    // on the bus.
    void answered();

private slots:
    void settingChanged(const QString &space, const QString &key, const QDBusVariant &value);

private:
    // Which setting decided reduce motion last.
    enum class Source { None, Appearance, Gnome };

    // Reads every setting anew: at start and whenever the portal (re)appears on the bus.
    void load();
    // Asks for one setting without waiting; `done` gets its value, or an invalid variant where
    // the portal lacks it. An answer that comes after a newer load() is dropped.
    void read(const QString &space, const QString &key, std::function<void(const QVariant &)> done,
              const char *method = "ReadOne");
    // Take a value of either reduce-motion setting; false when it is not one.
    bool apply(Source from, const QVariant &value);
    void follow(const QVariant &value);
    void settle();

    QDBusConnection bus;
    QString portal;
    QDBusServiceWatcher watcher;
    int round = 0;   // which load() an answer belongs to
    int waiting = 0; // the settings of this round not answered yet
    Source source = Source::None;
    bool reduced = false;
    Scheme scheme = Scheme::None;
};
