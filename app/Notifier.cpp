// The account's notifications (see Notifier.h).
#include "app/Notifier.h"

#include "app/Texts.h"
#include "session/Formats.h"
#include "session/Moment.h"
#include "session/Preferences.h"
#include "session/Session.h"
#include "session/Today.h"

#include <QDateTime>

const QString Notifier::walletAction = QStringLiteral("wallet");

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

Notifier::Notifier(Session &session, std::function<bool()> windowActive,
                   std::function<bool()> enabled, QObject *parent)
    : QObject(parent), s(session), active(std::move(windowActive)), wanted(std::move(enabled)),
      told(Preferences::file())
{
    // A sign-in (or sign-out) starts over: the account's first record only arms.
    connect(&s, &Session::signedChanged, this, [this] {
        crossings.forget();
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
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QList<Alerts::Kind> crossed = crossings.see(s.me(), now);
    const std::optional<Forecast::Outlook> early = foresee(now);
    if (!wanted()) return;
    for (Alerts::Kind kind : crossed) {
        const auto [summary, body] = texts(kind, s.me());
        if (kind <= Alerts::Empty)
            sender.send(QStringLiteral("credit"), summary, body, walletAction,
                        text(Texts::App::rechargeAction));
        else
            sender.send(QStringLiteral("period"), summary, body);
    }
    if (early) {
        const auto [summary, body] = Forecast::texts(*early, s.me());
        sender.send(QStringLiteral("forecast"), summary, body, walletAction,
                    text(Texts::App::rechargeAction));
    }
}

std::optional<Forecast::Outlook> Notifier::foresee(qint64 now)
{
    if (s.ledger().profile() != s.profile()) return std::nullopt;
    const std::optional<Forecast::Outlook> outlook =
        Forecast::of(s.ledger().entries(), s.me(), now, Today::zone());
    if (!told.take(s.profile(), s.me(), outlook)) return std::nullopt;
    // A mark that could not be written holds for this run; the next start may tell it again.
    s.unsaved(Preferences::name, Preferences::notice(told.written()));
    return outlook;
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
    const QString left = text(Texts::App::creditLeft) + credit + text(Texts::App::creditOf) +
                         total + text(Texts::App::creditLeftEnd);
    switch (kind) {
    case Alerts::Low:
        return {text(Texts::App::lowSummary), left + text(Texts::App::lowBodyEnd)};
    case Alerts::Scarce:
        return {text(Texts::App::scarceSummary), left + text(Texts::App::scarceBodyEnd)};
    case Alerts::Empty:
        return {text(Texts::App::emptySummary), text(Texts::App::emptyBody)};
    case Alerts::Ending:
        return {text(Texts::App::endingSummary),
                text(Texts::App::endingBody) + ends + text(Texts::App::endingBodyEnd)};
    case Alerts::Ended:
        return {text(Texts::App::endedSummary),
                text(Texts::App::endedBody) + ends + text(Texts::App::endedBodyEnd)};
    }
    return {};
}

std::pair<QString, QString> Notifier::paidTexts(const Json &record)
{
    return {text(Texts::App::paidSummary), text(Texts::App::paidBody) +
                                               Formats::amount(record.n(QStringLiteral("credit"))) +
                                               text(Texts::App::paidBodyEnd)};
}
