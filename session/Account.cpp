// The account record's derived values.
#include "session/Account.h"
#include "session/Texts.h"

#include "service/API.h"
#include "session/Moment.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 dayMs = 86400000;

// Milliseconds from now until `ends` (seconds since 1970), saturated for ends far out of range.
qint64 untilEnd(qint64 ends)
{
    constexpr qint64 far = std::numeric_limits<qint64>::max() / 2;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (ends > far / 1000) return far;
    if (ends < -far / 1000) return -far;
    return ends * 1000 - now;
}

// Whole days in `left` milliseconds, rounded up: one millisecond counts as a day, none as 0.
qint64 daysIn(qint64 left)
{
    return left <= 0 ? 0 : left / dayMs + (left % dayMs != 0);
}

} // namespace

namespace Account {

qint64 id(const Json &me)
{
    return me.n(QStringLiteral("id"));
}

QString name(const Json &me)
{
    return me.s(QStringLiteral("name"));
}

QString model(const Json &me)
{
    return API::defaultModel(me);
}

QString title(const Json &me)
{
    const QString shown = me.s(QStringLiteral("displayName"));
    return shown.isEmpty() ? model(me) : shown;
}

bool usable(const Json &me)
{
    return me.n(QStringLiteral("credit")) > 0 && !model(me).isEmpty() && !ended(me);
}

bool ended(const Json &me)
{
    const qint64 ends = me.n(QStringLiteral("ends"));
    return ends != 0 && daysIn(untilEnd(ends)) == 0;
}

QList<Json> models(const Json &me)
{
    if (!API::granted(me)) return {};
    return me.rows(QStringLiteral("models"));
}

QJsonArray modelList(const Json &me)
{
    QJsonArray list;
    for (const Json &row : models(me))
        list.append(row.object());
    return list;
}

double ratio(const Json &me)
{
    const double credit = double(me.n(QStringLiteral("credit")));
    const double total = double(me.n(QStringLiteral("total")));
    return std::min(1.0, credit / std::max(1.0, total));
}

QString expiry(const Json &me)
{
    const qint64 ends = me.n(QStringLiteral("ends"));
    if (ends == 0) {
        return API::granted(me) ? Texts::Session::lasting : Texts::Session::redeemToStart;
    }
    const qint64 days = daysIn(untilEnd(ends));
    const QString prefix =
        days > 0 ? Texts::Session::daysLeft + QString::number(days) + Texts::Session::daysLeftEnd
                 : Texts::Session::expired;
    return prefix + moment(ends) + Texts::Session::ends;
}

std::optional<std::chrono::milliseconds> expiryTurn(const Json &me)
{
    const qint64 ends = me.n(QStringLiteral("ends"));
    if (ends == 0) return std::nullopt;
    const qint64 left = untilEnd(ends);
    if (left <= 0) return std::nullopt; // ended: the line stays as it is
    // The days left drop by one when `left` reaches the next whole day below it.
    return std::chrono::milliseconds(left - (daysIn(left) - 1) * dayMs);
}

std::optional<qint64> untilEndWake(const Json &me)
{
    const qint64 ends = me.n(QStringLiteral("ends"));
    if (ends == 0) return std::nullopt;
    // A timer reaches about 24 days; a farther end is approached a day at a time.
    return std::min(untilEnd(ends), dayMs);
}

} // namespace Account
