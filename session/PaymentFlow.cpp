// The checkout, its page in the browser and the watcher of its status.
#include "session/PaymentFlow.h"
#include "session/Texts.h"

#include "service/Issue.h"
#include "session/Failure.h"
#include "session/Formats.h"
#include "session/Session.h"

#include <algorithm>
#include <optional>

PaymentFlow::PaymentFlow(Session &session) : QObject(&session), s(session) {}

PaymentFlow::~PaymentFlow()
{
    watcher.stop();
}

void PaymentFlow::setPayment(bool paying, const QString &plan, const API::Checkout &page)
{
    const bool moved = m_paying != paying || m_payPlan != plan || pay.url != page.url;
    pay = page;
    m_paying = paying;
    m_payPlan = plan;
    if (moved) emit paymentChanged();
}

void PaymentFlow::recharge(const QVariantMap &plan)
{
    recharge(Json(QJsonObject::fromVariantMap(plan)));
}

void PaymentFlow::recharge(const Json &plan)
{
    if (s.busy() || m_paying) return;
    const QString id = API::Plan::from(plan).id;
    if (id.isEmpty()) return;
    s.task([this, id] { return checkout(API::planCheckout(id), id); });
}

void PaymentFlow::rechargeCustom(const QString &typed)
{
    if (s.busy() || m_paying) return;
    const API::Custom custom = API::custom(s.me());
    const qint64 low = std::max<qint64>(1, custom.min);
    const qint64 high = custom.max;
    const std::optional<qint64> points = Formats::typedNumber(typed);
    if (!points || *points < low || *points < 1 || *points > high) {
        s.setFailed(true);
        s.setNotice(Texts::Session::customRange + Formats::grouped(low) +
                    Texts::Session::rangeDash + Formats::grouped(high) +
                    Texts::Session::customRangeEnd);
        return;
    }
    const Json body = API::pointsCheckout(*points);
    s.task([this, body] { return checkout(body, QStringLiteral("custom")); });
}

QCoro::Task<> PaymentFlow::checkout(Json body, QString plan)
{
    const API::Checkout page = API::Checkout::from(co_await s.call(s.here(), API::checkout, body));
    if (!page.valid()) throw Issue{Texts::Session::noCheckout};
    setPayment(true, plan, page);
    if (openCheckout()) s.setNotice(Texts::Session::checkoutOpened);
    watchLoop(s.renew(watcher), page.id);
}

bool PaymentFlow::openCheckout()
{
    // Only the page of an open checkout, and only a web page (never a local file or another
    // handler's address).
    if (!pay.valid()) return false;
    if (opener && opener(QUrl(pay.url, QUrl::StrictMode))) return true;
    s.setFailed(true);
    s.setNotice(Texts::Session::noBrowser);
    return false;
}

void PaymentFlow::reopenPayment()
{
    openCheckout();
}

void PaymentFlow::cancelPayment()
{
    if (!m_paying) return;
    endPayment();
    s.setNotice(Texts::Session::paymentCancelled);
    s.setFailed(false);
}

QCoro::Task<> PaymentFlow::watchLoop(Era era, QString id)
{
    const Durations &pace = s.pace;
    std::chrono::milliseconds waited{0};
    int failures = 0;
    for (;;) {
        co_await watcher.sleep(pace.watch);
        if (!era.live()) co_return;
        if (!m_paying || pay.id != id || !s.isSigned()) co_return;
        if (s.busy()) continue; // a running action pauses the watch without spending its budget

        waited += pace.watch;
        if (waited > pace.budget) {
            s.setFailed(true);
            s.setNotice(Texts::Session::paymentTimedOut);
            endPayment();
            co_return;
        }

        Json status;
        try {
            status = co_await s.call(era, API::status, API::checkoutStatus(id));
        } catch (const Superseded &) {
            co_return;
        } catch (...) {
            if (++failures < pace.failures) continue;
            s.setFailed(true);
            s.setNotice(describe(std::current_exception(), true));
            endPayment();
            co_return;
        }
        failures = 0;
        if (API::paid(status)) {
            applyPaid(status);
            co_return;
        }
    }
}

QCoro::Task<bool> PaymentFlow::landed(Era era)
{
    if (!m_paying || pay.id.isEmpty()) co_return false;
    const QString asked = pay.id;
    const Json status = co_await s.call(era, API::status, API::checkoutStatus(asked));
    // The user may have cancelled this payment and opened another while the relay answered
    // (the credit poll does not hold `busy`). A paid status then belongs to a checkout that is
    // no longer watched and must not end the open one; the account record read next brings its
    // credits.
    if (!API::paid(status) || !m_paying || pay.id != asked) co_return false;
    applyPaid(status);
    co_return true;
}

void PaymentFlow::applyPaid(const Json &reply)
{
    s.take(API::paidAccount(reply));
    const QString message = API::message(reply);
    s.setNotice(message.isEmpty() ? Texts::Session::paid : message);
    s.setFailed(false);
    endPayment();
    emit paymentLanded();
}

void PaymentFlow::endPayment()
{
    watcher.stop();
    setPayment(false, {}, {});
}
