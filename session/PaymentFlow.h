// The payment flow: a plan or a custom number of credits bought on a Stripe checkout page that
// opens in the browser, the watcher that asks the relay for the checkout's status until it is
// paid, and the paid status that brings the credits into the session's account record. The
// session owns it and runs its actions through Session::task; the wallet and the tray bind to it
// through the session's `payment`.
#pragma once

#include "service/API.h"
#include "service/Json.h"
#include "session/Era.h"
#include "session/Loop.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class Session;

class PaymentFlow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool paying READ paying NOTIFY paymentChanged)
    Q_PROPERTY(QString payPlan READ payPlan NOTIFY paymentChanged)
    Q_PROPERTY(QString payURL READ payURL NOTIFY paymentChanged)

public:
    explicit PaymentFlow(Session &session);
    ~PaymentFlow() override;

    bool paying() const { return m_paying; }
    QString payPlan() const { return m_payPlan; }
    QString payURL() const { return pay.url; }

    // Buys a plan of the account record ("id"), or `points` whole credits as typed (refused with
    // a notice when not within the record's custom bounds).
    Q_INVOKABLE void recharge(const QVariantMap &plan);
    void recharge(const Json &plan);
    Q_INVOKABLE void rechargeCustom(const QString &points);
    Q_INVOKABLE void reopenPayment();
    Q_INVOKABLE void cancelPayment();

    // Opens an address with the user's default handler; true when the system could. The
    // application hands in the desktop's URL handler; tests record instead. Without one, no
    // checkout page opens.
    std::function<bool(const QUrl &)> opener;

signals:
    void paymentChanged();
    // A checkout was paid and its credits are in the session's `me`.
    void paymentLanded();

private:
    friend class Session;

    QCoro::Task<> checkout(Json body, QString plan);
    bool openCheckout();
    QCoro::Task<> watchLoop(Era era, QString id);
    // The step of a refresh that looks at the watched checkout first: true when it was paid
    // (and applied), so that the account record needs no second read.
    QCoro::Task<bool> landed(Era era);
    void applyPaid(const Json &reply);
    // Stops the watcher and forgets the checkout.
    void endPayment();
    void setPayment(bool paying, const QString &plan, const API::Checkout &page);

    Session &s;
    bool m_paying = false;
    QString m_payPlan;
    API::Checkout pay; // the page and id of the running checkout
    Loop watcher;
};
