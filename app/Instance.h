// One Lumora per user session. The first application-mode process owns the session-bus name
// app.lumora.Lumora (the desktop entry's id) and serves org.freedesktop.Application on
// /app/lumora/Lumora: Activate shows and raises the main window, ActivateAction("wallet") shows
// it on the wallet page (what the notifications' "充值" does). A later start finds the name taken,
// asks the first to show its window and ends. Without a session bus every process runs alone.
//
// Under Wayland a window comes forward only with an activation token the compositor made for a
// real click or key press: a launcher hands one to the start it makes (XDG_ACTIVATION_TOKEN), and
// a later start passes it on in the call's platform data ("activation-token", and GLib's
// "desktop-startup-id"), where the handler receives it.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class Instance : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static const QString name; // app.lumora.Lumora
    static const QString path; // /app/lumora/Lumora
    // The actions ActivateAction knows.
    static const QStringList actions;

    enum class Claim {
        Own,   // this process is the session's Lumora
        Taken, // another process is
        Alone, // no session bus (or it refused the name): this process runs on its own
    };

    explicit Instance(QObject *parent = nullptr);
    ~Instance() override;

    // Exports the interface and asks the bus for the name, without waiting in a queue for it.
    Claim claim();

    // Asks the session's Lumora to show its main window; true when it answered.
    static bool forward();

    // What an activation does: an empty action is Activate; `token` is the desktop's activation
    // token that came with the call (empty when none did). Calls that came before a handler was
    // set are handed to it when it is set (the last of them: they all show the window).
    using Handler = std::function<void(const QString &action, const QString &token)>;
    void setHandler(Handler handler);

    // The activation token in an org.freedesktop.Application call's platform data.
    static QString tokenOf(const QVariantMap &platformData);

public slots:
    void Activate(const QVariantMap &platformData);
    void Open(const QStringList &uris, const QVariantMap &platformData);
    void ActivateAction(const QString &action, const QVariantList &parameter,
                        const QVariantMap &platformData);

private:
    void run(const QString &action, const QVariantMap &platformData);

    bool owned = false;
    Handler handle;
    std::optional<std::pair<QString, QString>> waiting; // action, token
};
