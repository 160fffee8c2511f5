// The history page's chart and its totals by model.
#include "ui/history/UsageChartModel.h"
#include "ui/Texts.h"

#include "service/API.h"
#include "session/Formats.h"
#include "session/Session.h"

#include <QDateTime>

#include <algorithm>

UsageChartModel::UsageChartModel(QObject *parent) : QAbstractListModel(parent), ViewModel(this)
{
    // The model lives while its page is open.
    day.setShown(true);
    connect(&day, &Today::turned, this, &UsageChartModel::update);
}

void UsageChartModel::follow(Session &session)
{
    connect(&session, &Session::ledgerChanged, this, &UsageChartModel::update);
    // The account's models name the models.
    connect(&session, &Session::meChanged, this, &UsageChartModel::update);
}

void UsageChartModel::sessionSet()
{
    emit sessionChanged();
    update();
}

void UsageChartModel::setZone(const QTimeZone &value)
{
    fixed = value;
    update();
}

void UsageChartModel::update()
{
    static const std::vector<API::Entry> none;
    const std::vector<API::Entry> &entries = s ? s->ledger().entries() : none;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QTimeZone zone = fixed.value_or(Today::zone());
    std::vector<Usage::Day> next = Usage::days(entries, now, zone);
    totals = Usage::models(entries, now, zone);
    names.clear();
    if (s) {
        for (const API::Model &m : API::models(s->me()))
            if (!m.displayName.isEmpty()) names.insert(m.model, m.displayName);
    }
    peak = 0;
    for (const Usage::Day &day : next)
        peak = std::max(peak, day.spent);

    // Always 30 rows: the bars stay, their values change (a new day moves them all one left).
    const bool fresh = days.size() != next.size();
    if (fresh) beginResetModel();
    days = std::move(next);
    if (fresh)
        endResetModel();
    else
        emit dataChanged(index(0), index(int(days.size()) - 1));
    emit changed();
}

int UsageChartModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(days.size());
}

QVariant UsageChartModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(days.size())) return {};
    const Usage::Day &day = days[size_t(index.row())];
    switch (role) {
    case Date:
        return dayName(day.date);
    case Level:
        return peak > 0 ? double(day.spent) / double(peak) : 0.0;
    case Spent:
        return day.spent > 0;
    case Gained:
        return day.gained > 0;
    case Tip:
        return tip(day);
    default:
        return {};
    }
}

QHash<int, QByteArray> UsageChartModel::roleNames() const
{
    return {{Date, "date"}, {Level, "level"}, {Spent, "spent"}, {Gained, "gained"}, {Tip, "tip"}};
}

QString UsageChartModel::dayName(const QDate &date)
{
    return QString::number(date.month()) + Texts::Ui::month + QString::number(date.day()) +
           Texts::Ui::day;
}

QString UsageChartModel::tip(const Usage::Day &day)
{
    QString text = dayName(day.date) + Texts::Ui::spentPrefix + Usage::amount(day.spent) +
                   Texts::Ui::creditsSuffix;
    if (day.gained > 0)
        text += Texts::Ui::gainedPrefix + Usage::amount(day.gained) + Texts::Ui::creditsSuffix;
    return text;
}

std::vector<Usage::Model> UsageChartModel::shown(const std::vector<Usage::Model> &totals, int limit)
{
    std::vector<Usage::Model> rows;
    Usage::Model rest; // the records without a model, and what does not fit
    bool others = false;
    for (const Usage::Model &m : totals) {
        if (m.model.isEmpty()) {
            rest.week += m.week;
            rest.month += m.month;
            others = true;
        } else {
            rows.push_back(m);
        }
    }
    const size_t room = size_t(std::max(1, limit));
    if (rows.size() + (others ? 1 : 0) > room) {
        for (size_t i = room - 1; i < rows.size(); ++i) {
            rest.week += rows[i].week;
            rest.month += rows[i].month;
        }
        rows.resize(room - 1);
        others = true;
    }
    // Last, after the models named.
    if (others) rows.push_back(rest);
    return rows;
}

QVariantList UsageChartModel::modelRows() const
{
    QVariantList rows;
    for (const Usage::Model &m : shown(totals)) {
        const QString name =
            m.model.isEmpty() ? Texts::Ui::otherModels : names.value(m.model, m.model);
        rows.append(QVariantMap{{QStringLiteral("name"), name},
                                {QStringLiteral("week"), Usage::amount(m.week)},
                                {QStringLiteral("month"), Usage::amount(m.month)}});
    }
    return rows;
}

QString UsageChartModel::week() const
{
    Usage::Sum sum = 0;
    for (const Usage::Model &m : totals)
        sum += m.week;
    return Usage::amount(sum);
}

QString UsageChartModel::month() const
{
    Usage::Sum sum = 0;
    for (const Usage::Model &m : totals)
        sum += m.month;
    return Usage::amount(sum);
}

bool UsageChartModel::empty() const
{
    return std::all_of(days.begin(), days.end(),
                       [](const Usage::Day &d) { return d.spent == 0 && d.gained == 0; });
}
