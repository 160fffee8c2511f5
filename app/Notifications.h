// The desktop's notifications, through org.freedesktop.Notifications on the session bus. Each
// notification belongs to a group (credit, period, payment) and replaces the group's earlier one
// that is still shown, so a falling balance does not pile notifications up. An action is offered
// only where the server's capabilities include "actions"; its invocation is reported with the
// action's key and the activation token the server sent just before it (its ActivationToken
// signal, which servers on Wayland send so that the window the action opens may come forward).
// Nothing happens without a session bus or a notification server.
//
// On GNOME, whose shell sends no ActivationToken, they go through the shell's org.gtk.Notifications
// instead, under the desktop entry's id: the shell then calls org.freedesktop.Application's
// ActivateAction of the running program (app/Instance) with the click's time, which the compositor
// does honour. Only where the bus has org.gtk.Notifications and the session is GNOME's; where the
// shell refuses them (it knows no desktop entry of that id) they go to the freedesktop server.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class QDBusServiceWatcher;

class Notifications : public QObject
{
    Q_OBJECT

public:
    static const QString service; // org.freedesktop.Notifications

    explicit Notifications(QObject *parent = nullptr);
    ~Notifications() override;

    // Shows `summary` and `body` in `group`; `action` (a key) labelled `label` where actions are
    // offered.
    void send(const QString &group, const QString &summary, const QString &body,
              const QString &action = {}, const QString &label = {});

signals:
    // The user chose the action `action` of one of our notifications; `token` is the server's
    // activation token for it (empty where the server sends none).
    void invoked(const QString &action, const QString &token);

private slots:
    void activationToken(uint id, const QString &token);
    void actionInvoked(uint id, const QString &action);
    void closed(uint id, uint reason);

private:
    void notify(const QString &group, const QString &summary, const QString &body,
                const QString &action, const QString &label);
    void addGtk(const QString &group, const QString &summary, const QString &body,
                const QString &action, const QString &label);

    std::optional<bool> gtk;      // GNOME's own interface is used; decided once per server
    std::optional<bool> actions;  // the server offers actions; asked once per server
    QHash<QString, uint> shown;   // group -> the id of its notification still on screen
    QHash<uint, QString> tokens;  // id -> the token sent ahead of its action
    QDBusServiceWatcher *watcher; // a new server: its capabilities are asked again
};
