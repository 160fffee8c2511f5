// Alerts: which moments of an account are worth telling the user about, decided from the account
// records that the session reads one after another. A threshold is armed while the account is on
// its safe side and fires once when a later record of the same account crosses it; a record back
// on the safe side (a refill, a longer period) arms it again. The first record of an account, after
// a start or a sign-in, only arms: a program that restarts below a threshold tells nothing twice.
//
// Credit thresholds need a total of at least 1 (nothing granted yet has none): the remaining
// credit below 20 % and below 5 % of the period's total, and the credit at 0 or below. The period
// thresholds need an end ("ends" not 0): at most 3 days left, and the end passed. Time is what the
// caller says it is when a record is read (the credit poll's wake-up), never a clock of its own.
#pragma once

#include "service/Json.h"

#include <QList>
#include <optional>

class Alerts
{
public:
    // From the mildest to the most urgent; a record that crosses several thresholds of one kind
    // at once tells only the most urgent of them.
    enum Kind { Low, Scarce, Empty, Ending, Ended };

    // Seconds of the period left at which Ending fires: 3 days.
    static constexpr qint64 endingSpan = 3 * 86400;

    // The account record `record`, read at `now` (seconds since 1970): the thresholds it crossed
    // since the last record of the same account, at most one credit and one period alert. A
    // record of another account (or the first one) only arms.
    QList<Kind> see(const Json &record, qint64 now);

    // Forgets the account: the next record only arms (a sign-out, a sign-in).
    void forget();

private:
    std::optional<qint64> account; // the id of the account the armed state belongs to
    bool armed[Ended + 1] = {};
};
