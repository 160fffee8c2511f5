// How long the credit lasts at the pace of the last days, from the ledger: the credits spent in
// the 7 calendar days before today (today's part of a day is left out: a morning would read as a
// slow day) give the average spend of a day, and the remaining credit divided by it the days left.
// Where the credit runs out before the period's end, by at least a whole day, it says by how much,
// and the desktop's notification tells it once per period.
//
// Days the ledger cannot speak for are not counted as days without spending: a ledger begins
// with the first list of entries the relay showed, and the day of its oldest entry is known only
// from that entry on, so the average is taken over the days of the 7 after that day (an account
// or a ledger three days old is averaged over its two whole days, not over 7). At least two of
// those days must have spending; with fewer, nothing spent, or no credit left there is no
// forecast, and nothing is shown or told.
//
// Days are the user's calendar days in `zone` (the local time zone in the program; tests name
// theirs); amounts stay in the relay's ten-thousandths of a credit.
#pragma once

#include "launcher/Files.h"
#include "service/API.h"
#include "service/Json.h"
#include "session/Usage.h"

#include <QString>
#include <QTimeZone>

#include <optional>
#include <utility>
#include <vector>

namespace Forecast {

// The calendar days before today that the average looks back over.
constexpr int span = 7;
// The days of those with spending that a forecast needs.
constexpr int least = 2;
// Beyond this many days a count reads "999 天以上": the pace of a week says nothing that far.
constexpr qint64 most = 999;

struct Outlook
{
    qint64 days = 0;             // whole days the credit lasts (floored); most + 1: beyond
    std::optional<qint64> early; // whole days it runs out before the period's end, at least 1
    Usage::Sum daily = 0;        // the average spend of a day (ten-thousandths, floored)
    friend bool operator==(const Outlook &, const Outlook &) = default;
};

// The outlook for `credit` (ten-thousandths) and a period ending at `ends` (seconds; 0: no end)
// at `now` (seconds) with the ledger `entries`; none without enough history (see above).
std::optional<Outlook> of(const std::vector<API::Entry> &entries, qint64 credit, qint64 ends,
                          qint64 now, const QTimeZone &zone);
// The same for the account record's "credit" and "ends".
std::optional<Outlook> of(const std::vector<API::Entry> &entries, const Json &record, qint64 now,
                          const QTimeZone &zone);

// The line of the credit card and the tray panel: "按近 7 天用量，约可用 N 天", followed by
// "，早于套餐到期约 M 天" where it runs out early; empty for none.
QString line(const std::optional<Outlook> &outlook);

// The notification of an early outlook for the account record `record`: summary and body.
std::pair<QString, QString> texts(const Outlook &outlook, const Json &record);

// The period as the record grants it: its end and its total. A new period, a longer one or a
// refill changes it.
struct Period
{
    qint64 ends = 0;
    qint64 total = 0;
    friend bool operator==(const Period &, const Period &) = default;
};
Period period(const Json &record);

// Which periods were told, per profile, kept in the user's preferences (the file at `path`) so
// that a restart tells nothing twice.
class Told
{
public:
    explicit Told(QString path);

    // Whether `outlook` for the account record `record` of `profile` is to be told now: it runs
    // out early and this period of the profile was not told yet. A yes marks the period told.
    bool take(const QString &profile, const Json &record, const std::optional<Outlook> &outlook);
    // What came of the last mark's write.
    Launcher::Files::Written written() const { return last; }

private:
    QString path;
    Launcher::Files::Written last;
};

} // namespace Forecast
