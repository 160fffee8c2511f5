// The account's notifications (see Notifier.h).
#include "app/Notifier.h"

#include "session/Formats.h"
#include "session/Moment.h"
#include "session/Session.h"

#include <QDateTime>

const QString Notifier::walletAction = QStringLiteral("wallet");

Notifier::Notifier(Session &session, std::function<bool()> windowActive,
                   std::function<bool()> enabled, QObject *parent)
    : QObject(parent), s(session), active(std::move(windowActive)), wanted(std::move(enabled))
{
    // A sign-in (or sign-out) starts over: the account's first record only arms.
    connect(&s, &Session::signedChanged, this, [this] {
        alerts.forget();
        read();
    });
    connect(&s, &Session::meChanged, this, &Notifier::read);
    // An unchanged record read at the poll's wake-up still says how much of the period is left.
    connect(&s, &Session::recordRead, this, &Notifier::read);
    connect(&s.payment(), &PaymentFlow::paymentLanded, this, &Notifier::landed);
    connect(&sender, &Notifications::invoked, this, &Notifier::actionChosen);
}

void Notifier::read()
{
    if (!s.isSigned()) return;
    const QList<Alerts::Kind> crossed = alerts.see(s.me(), QDateTime::currentSecsSinceEpoch());
    if (!wanted()) return;
    for (Alerts::Kind kind : crossed) {
        const auto [summary, body] = texts(kind, s.me());
        if (kind <= Alerts::Empty)
            sender.send(QStringLiteral("credit"), summary, body, walletAction,
                        QStringLiteral("充值"));
        else
            sender.send(QStringLiteral("period"), summary, body);
    }
}

void Notifier::landed()
{
    // The window that is in front shows the payment itself.
    if (!s.isSigned() || !wanted() || active()) return;
    const auto [summary, body] = paidTexts(s.me());
    sender.send(QStringLiteral("payment"), summary, body);
}

std::pair<QString, QString> Notifier::texts(Alerts::Kind kind, const Json &record)
{
    const QString credit = Formats::amount(record.n(QStringLiteral("credit")));
    const QString total = Formats::amount(record.n(QStringLiteral("total")));
    const QString ends = moment(record.n(QStringLiteral("ends")));
    const QString left =
        QStringLiteral("还剩 ") + credit + QStringLiteral(" / ") + total + QStringLiteral(" 积分");
    switch (kind) {
    case Alerts::Low:
        return {QStringLiteral("剩余积分不足 20%"), left + QStringLiteral("。")};
    case Alerts::Scarce:
        return {QStringLiteral("剩余积分不足 5%"),
                left + QStringLiteral("，用完后 Codex 的请求将无法继续。")};
    case Alerts::Empty:
        return {QStringLiteral("积分已用完"),
                QStringLiteral("充值或兑换积分后即可继续使用 Codex。")};
    case Alerts::Ending:
        return {QStringLiteral("套餐即将到期"),
                QStringLiteral("本期将于 ") + ends + QStringLiteral(" 到期。")};
    case Alerts::Ended:
        return {QStringLiteral("套餐已到期"),
                QStringLiteral("本期已于 ") + ends + QStringLiteral(" 到期，续费后即可继续使用。")};
    }
    return {};
}

std::pair<QString, QString> Notifier::paidTexts(const Json &record)
{
    return {QStringLiteral("积分已到账"), QStringLiteral("支付已完成，现有 ") +
                                              Formats::amount(record.n(QStringLiteral("credit"))) +
                                              QStringLiteral(" 积分。")};
}
