// The ledger's sums and its CSV (see Usage.h).
#include "session/Usage.h"

#include "session/Formats.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <map>

namespace {

QDate dayOf(qint64 seconds, const QTimeZone &zone)
{
    return QDateTime::fromSecsSinceEpoch(seconds, zone).date();
}

// The seconds from a day before `first` begins to a day after `last` ends: entries outside
// cannot fall on those days, and a ledger of thousands is mostly outside, so only the few inside
// pay for the time-zone conversion. (The day of margin covers zones whose midnight is skipped.)
struct Span
{
    qint64 from;
    qint64 to;
    bool holds(qint64 ts) const { return ts >= from && ts < to; }
};
Span around(const QDate &first, const QDate &last, const QTimeZone &zone)
{
    return {QDateTime(first, QTime(0, 0), zone).toSecsSinceEpoch() - 86400,
            QDateTime(last.addDays(1), QTime(0, 0), zone).toSecsSinceEpoch() + 86400};
}

// RFC 4180: a field that holds a comma, a quote or a line break goes in quotes, its quotes
// doubled; any other field as it is.
QByteArray field(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') ||
        bytes.contains('\r')) {
        bytes.replace("\"", "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

// A text from the relay: one a spreadsheet would start to evaluate (OWASP's list for CSV
// injection) gets an apostrophe in front, which spreadsheets take as "text follows".
QByteArray textField(const QString &text)
{
    static const QString formula = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formula.contains(text.front())) return field(u'\'' + text);
    return field(text);
}

// ISO 8601 to the second, with the zone's offset at that instant ("+08:00", "+00:00").
QString isoTime(qint64 seconds, const QTimeZone &zone)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, zone);
    const int offset = at.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return at.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace Usage {

std::vector<Day> days(const std::vector<API::Entry> &entries, qint64 now, const QTimeZone &zone,
                      int count)
{
    const QDate last = dayOf(now, zone);
    const QDate first = last.addDays(1 - count);
    std::vector<Day> out(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        out[size_t(i)].date = first.addDays(i);
    const Span span = around(first, last, zone);
    for (const API::Entry &e : entries) {
        if (!span.holds(e.ts)) continue;
        const qint64 i = first.daysTo(dayOf(e.ts, zone));
        if (i < 0 || i >= count) continue;
        Day &day = out[size_t(i)];
        if (e.delta < 0)
            day.spent -= e.delta;
        else
            day.gained += e.delta;
    }
    return out;
}

std::vector<Model> models(const std::vector<API::Entry> &entries, qint64 now, const QTimeZone &zone)
{
    const QDate last = dayOf(now, zone);
    std::map<QString, Model> by;
    const Span span = around(last.addDays(-29), last, zone);
    for (const API::Entry &e : entries) {
        if (e.delta >= 0 || !span.holds(e.ts)) continue;
        const qint64 ago = dayOf(e.ts, zone).daysTo(last);
        if (ago < 0 || ago >= 30) continue;
        Model &m = by[e.model];
        m.model = e.model;
        m.month -= e.delta;
        if (ago < 7) m.week -= e.delta;
    }
    std::vector<Model> out;
    out.reserve(by.size());
    for (auto &[id, m] : by)
        out.push_back(m);
    std::stable_sort(out.begin(), out.end(),
                     [](const Model &a, const Model &b) { return a.month > b.month; });
    return out;
}

Sum today(const std::vector<API::Entry> &entries, qint64 now, const QTimeZone &zone)
{
    return days(entries, now, zone, 1).front().spent;
}

qint64 untilNextDay(qint64 nowMs, const QTimeZone &zone)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(nowMs, zone);
    const QDateTime next(at.date().addDays(1), QTime(0, 0), zone);
    return std::clamp<qint64>(at.msecsTo(next) + 1000, 1000, 2 * 86400000);
}

QString amount(Sum units)
{
    if (units >= std::numeric_limits<qint64>::min() && units <= std::numeric_limits<qint64>::max())
        return Formats::amount(qint64(units));
    // Beyond 64 bits: the digits worked out here, grouped as the locale groups, the fraction as
    // Formats::amount writes it.
    const bool negative = units < 0;
    unsigned __int128 size = negative ? 0 - (unsigned __int128)(units) : (unsigned __int128)(units);
    const int fraction = int(size % 10000);
    unsigned __int128 whole = size / 10000;
    const QLocale locale;
    QString digits;
    for (int n = 0; whole != 0 || n == 0; ++n, whole /= 10) {
        if (n > 0 && n % 3 == 0) digits.prepend(locale.groupSeparator());
        digits.prepend(QChar(u'0' + int(whole % 10)));
    }
    // The fraction and the sign as Formats::amount has them, from a balance of the same
    // fraction.
    QString tail = Formats::amount(fraction == 0 ? 0 : 10000 + fraction);
    tail = fraction == 0 ? QString() : tail.mid(tail.indexOf(locale.decimalPoint()));
    return (negative ? locale.negativeSign() : QString()) + digits + tail;
}

QString exact(qint64 units)
{
    // In integers: every unit shows, however large the balance.
    const bool negative = units < 0;
    const quint64 magnitude = negative ? 0 - quint64(units) : quint64(units);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 10000) +
           u'.' + QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
}

QByteArray csv(const std::vector<API::Entry> &entries, const QHash<QString, QString> &names,
               const QTimeZone &zone)
{
    QByteArray out = "时间,类型,模型,模型名称,积分变动\r\n";
    out.reserve(out.size() + qsizetype(entries.size()) * 72);
    for (const API::Entry &e : entries) {
        out += field(isoTime(e.ts, zone)) + ',' + textField(e.kind) + ',' + textField(e.model) +
               ',' + textField(names.value(e.model)) + ',' + field(exact(e.delta)) + "\r\n";
    }
    return out;
}

} // namespace Usage
