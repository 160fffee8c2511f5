// The credit's forecast and the once-per-period rule of its notification (see Forecast.h).
#include "session/Forecast.h"

#include "session/Formats.h"
#include "session/Moment.h"
#include "session/Preferences.h"
#include "session/Texts.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>

namespace {

constexpr qint64 daySeconds = 86400;

QDate dayOf(qint64 seconds, const QTimeZone &zone)
{
    return QDateTime::fromSecsSinceEpoch(seconds, zone).date();
}

// "约可用 N 天", and the two ends of the scale.
QString lasting(qint64 days)
{
    if (days <= 0) return Texts::Session::forecastLastingUnderADay;
    if (days > Forecast::most) return Texts::Session::forecastLastingBeyond.arg(Forecast::most);
    return Texts::Session::forecastLasting.arg(days);
}

QString ahead(qint64 days)
{
    if (days > Forecast::most) return Texts::Session::forecastAheadBeyond.arg(Forecast::most);
    return Texts::Session::forecastAhead.arg(days);
}

} // namespace

namespace Forecast {

std::optional<Outlook> of(const std::vector<API::Entry> &entries, qint64 credit, qint64 ends,
                          qint64 now, const QTimeZone &zone)
{
    if (credit <= 0 || entries.empty()) return std::nullopt;
    const QDate today = dayOf(now, zone);
    // The ledger knows the day of its oldest entry only from that entry on.
    const qint64 oldest =
        std::min_element(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
            return a.ts < b.ts;
        })->ts;
    const QDate first = std::max(today.addDays(-span), dayOf(oldest, zone).addDays(1));
    const qint64 counted = first.daysTo(today);
    if (counted < least) return std::nullopt;

    // Only entries within a day of the span need the time-zone conversion (the margin covers
    // zones whose midnight is skipped); a long ledger is mostly outside it.
    const qint64 from = QDateTime(first, QTime(0, 0), zone).toSecsSinceEpoch() - daySeconds;
    const qint64 to = QDateTime(today, QTime(0, 0), zone).toSecsSinceEpoch() + daySeconds;
    Usage::Sum spent = 0;
    QSet<qint64> spending;
    for (const API::Entry &e : entries) {
        if (e.delta >= 0 || e.ts < from || e.ts >= to) continue;
        const QDate day = dayOf(e.ts, zone);
        if (day < first || day >= today) continue;
        spent -= e.delta;
        spending.insert(day.toJulianDay());
    }
    if (spending.size() < least || spent <= 0) return std::nullopt;

    // In whole numbers: days left = credit × counted / spent. Each product stays far inside 128
    // bits for any balance and ledger (a credit below 2^63, at most 7 days, the period's seconds
    // bounded below).
    Outlook out;
    const Usage::Sum lasts = Usage::Sum(credit) * counted;
    out.daily = spent / counted;
    const Usage::Sum days = lasts / spent;
    out.days = days > most ? most + 1 : qint64(days);
    if (ends > now) {
        const qint64 left = ends - now;
        // So far beyond the run-out that the gap is beyond the scale whatever the division says.
        if (left / daySeconds > out.days + most + 1) {
            out.early = most + 1;
        } else {
            // (left − credit × counted × 86400 / spent) / 86400, floored, over the common
            // denominator spent × 86400.
            const Usage::Sum gap = Usage::Sum(left) * spent - lasts * daySeconds;
            if (gap > 0) {
                const Usage::Sum whole = gap / (spent * daySeconds);
                if (whole >= 1) out.early = whole > most ? most + 1 : qint64(whole);
            }
        }
    }
    return out;
}

std::optional<Outlook> of(const std::vector<API::Entry> &entries, const Json &record, qint64 now,
                          const QTimeZone &zone)
{
    return of(entries, record.n(QStringLiteral("credit")), record.n(QStringLiteral("ends")), now,
              zone);
}

QString line(const std::optional<Outlook> &outlook)
{
    if (!outlook) return {};
    QString text = Texts::Session::forecastLine.arg(span) + lasting(outlook->days);
    if (outlook->early) text += Texts::Session::forecastEarly + ahead(*outlook->early);
    return text;
}

std::pair<QString, QString> texts(const Outlook &outlook, const Json &record)
{
    const qint64 early = outlook.early.value_or(0);
    const QString summary = early > most ? Texts::Session::forecastSummaryBeyond.arg(most)
                                         : Texts::Session::forecastSummary.arg(early);
    const QString body = Texts::Session::forecastBody.arg(
        Formats::amount(record.n(QStringLiteral("credit"))), QString::number(span),
        Usage::amount(outlook.daily), lasting(outlook.days),
        moment(record.n(QStringLiteral("ends"))));
    return {summary, body};
}

Period period(const Json &record)
{
    return {record.n(QStringLiteral("ends")), record.n(QStringLiteral("total"))};
}

Told::Told(QString path) : path(std::move(path)) {}

bool Told::take(const QString &profile, const Json &record, const std::optional<Outlook> &outlook)
{
    if (!outlook || !outlook->early || profile.isEmpty()) return false;
    const Period now = period(record);
    Preferences preferences(path);
    if (const auto told = preferences.forewarned(profile);
        told && Period{told->first, told->second} == now)
        return false;
    last = preferences.setForewarned(profile, now.ends, now.total);
    return true;
}

} // namespace Forecast
