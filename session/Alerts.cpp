// The crossing rules of the account alerts (see Alerts.h).
#include "session/Alerts.h"

#include "service/API.h"

namespace {

// Whether record `r` at `now` is past threshold `kind`, or, for no value, whether the threshold
// does not apply to it at all (no credit granted, no end of the period).
std::optional<bool> past(Alerts::Kind kind, const Json &r, qint64 now)
{
    const qint64 credit = r.n(QStringLiteral("credit"));
    const qint64 total = r.n(QStringLiteral("total"));
    const qint64 ends = r.n(QStringLiteral("ends"));
    switch (kind) {
    case Alerts::Low:
    case Alerts::Scarce:
    case Alerts::Empty:
        if (!API::granted(r)) return std::nullopt;
        // In whole ten-thousandths: below 20 % is credit * 5 < total, below 5 % credit * 20 <
        // total (far from overflow for any balance the relay keeps).
        if (kind == Alerts::Low) return credit * 5 < total;
        if (kind == Alerts::Scarce) return credit * 20 < total;
        return credit <= 0;
    case Alerts::Ending:
        if (ends == 0) return std::nullopt;
        return ends - now <= Alerts::endingSpan;
    case Alerts::Ended:
        if (ends == 0) return std::nullopt;
        return ends <= now;
    }
    return std::nullopt;
}

} // namespace

QList<Alerts::Kind> Alerts::see(const Json &record, qint64 now)
{
    const qint64 id = record.n(QStringLiteral("id"));
    const bool same = account && *account == id;
    account = id;

    std::optional<Kind> credit, period;
    for (int k = Low; k <= Ended; ++k) {
        const Kind kind = Kind(k);
        const std::optional<bool> over = past(kind, record, now);
        if (over.value_or(false)) {
            if (same && armed[k]) (kind <= Empty ? credit : period) = kind;
            armed[k] = false;
        } else {
            // On the safe side it is armed; where it does not apply it waits, disarmed, until
            // a record gives it a meaning (a first total, an end of the period).
            armed[k] = over.has_value();
        }
    }
    QList<Kind> told;
    if (credit) told += *credit;
    if (period) told += *period;
    return told;
}

void Alerts::forget()
{
    account.reset();
    for (bool &a : armed)
        a = false;
}
