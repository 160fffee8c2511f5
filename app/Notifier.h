// Tells the user through the desktop's notifications what the account's records say: a payment
// that landed while the main window was not the active one, the credit running low or out, and the
// period about to end or ended (the crossing rules are Alerts'), and the credit running out before
// the period's end at the pace of the last days (once per period, Forecast's). Only while signed
// in, and only while the user's switch "余额提醒" is on; the rules keep following the records
// while it is off, so that turning it on again tells nothing old.
#pragma once

#include "app/Notifications.h"
#include "session/Alerts.h"
#include "session/Forecast.h"

#include <QObject>

#include <functional>

class Session;

class Notifier : public QObject
{
    Q_OBJECT

public:
    // The action key of the credit notifications' "充值": the wallet page.
    static const QString walletAction;

    // `windowActive` says whether the main window is the active window; `enabled` whether the
    // user wants to be told.
    Notifier(Session &session, std::function<bool()> windowActive, std::function<bool()> enabled,
             QObject *parent = nullptr);

    Notifications &out() { return sender; }

    // The texts of an alert of `kind` for the account record `record`: summary and body.
    static std::pair<QString, QString> texts(Alerts::Kind kind, const Json &record);
    static std::pair<QString, QString> paidTexts(const Json &record);

signals:
    // The user chose an action of one of the notifications (walletAction), with the server's
    // activation token for the window it opens (may be empty).
    void actionChosen(const QString &action, const QString &token);

private:
    void read();
    void landed();
    // The credit's outlook when it is to be told now (Forecast::Told).
    std::optional<Forecast::Outlook> foresee(qint64 now);

    Session &s;
    std::function<bool()> active;
    std::function<bool()> wanted;
    Alerts crossings; // which thresholds the account's records crossed
    Forecast::Told told;
    Notifications sender;
};
