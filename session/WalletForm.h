// What is typed into the wallet: the redeem code, in one object that the wallet page and the tray's
// panel both bind to (through the session's `walletForm`), so that a code typed in one shows in
// the other, and the number of credits of the custom tile. The wallet page is made anew at each
// visit; what was typed here stays for the next one, until the account signs out (an amount typed
// for one account is not offered to the next). The code also goes once it was redeemed.
#pragma once

#include <QObject>
#include <QString>

class Session;

class WalletForm : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(
        QString customPoints READ customPoints WRITE setCustomPoints NOTIFY customPointsChanged)

public:
    explicit WalletForm(Session &session);

    QString code() const { return m_code; }
    void setCode(const QString &value);
    QString customPoints() const { return m_customPoints; }
    void setCustomPoints(const QString &value);

    // "确认兑换": redeems the code, trimmed, through Session::task(); a blank code sends nothing.
    Q_INVOKABLE void redeem();
    // The custom tile's purchase of the typed number of credits (PaymentFlow::rechargeCustom).
    Q_INVOKABLE void rechargeCustom();

signals:
    void codeChanged();
    void customPointsChanged();

private:
    Session &s;
    QString m_code;
    QString m_customPoints;
};
