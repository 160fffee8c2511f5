// History page record list and its one action.
#include "ui/history/HistoryPageModel.h"

#include "session/Moment.h"
#include "session/Session.h"

HistoryPageModel::HistoryPageModel(QObject *parent) : QAbstractListModel(parent), ViewModel(this) {}

void HistoryPageModel::follow(Session &session)
{
    connect(&session, &Session::meChanged, this, &HistoryPageModel::update);
}

void HistoryPageModel::sessionSet()
{
    emit sessionChanged();
    update();
}

void HistoryPageModel::update()
{
    const QList<Json> next = s ? s->me().rows(QStringLiteral("history")) : QList<Json>();
    const int before = int(entries.size());
    const int after = int(next.size());
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        entries = next;
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        entries = next;
        endRemoveRows();
    } else {
        entries = next;
    }
    // Rows that stayed take their new texts in place; the last one of them may have lost or
    // gained its divider.
    const int kept = std::min(before, after);
    if (kept > 0) emit dataChanged(index(0), index(kept - 1));
    if (after != before) emit countChanged();
}

int HistoryPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(entries.size());
}

QVariant HistoryPageModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= entries.size() || !s) return {};
    const Json &entry = entries.at(index.row());
    switch (role) {
    case Title:
        return title(entry);
    case Time:
        return time(entry);
    case Change:
        return change(*s, entry);
    case Last:
        return index.row() == entries.size() - 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryPageModel::roleNames() const
{
    return {{Title, "title"}, {Time, "time"}, {Change, "change"}, {Last, "last"}};
}

QString HistoryPageModel::title(const Json &entry)
{
    return entry.s(QStringLiteral("kind")) + QStringLiteral("  ") +
           entry.s(QStringLiteral("model"));
}

QString HistoryPageModel::time(const Json &entry)
{
    return moment(entry.n(QStringLiteral("ts")));
}

QString HistoryPageModel::change(const Session &session, const Json &entry)
{
    const qint64 delta = entry.n(QStringLiteral("delta"));
    return (delta > 0 ? QStringLiteral("+") : QString()) + session.amount(delta);
}

void HistoryPageModel::workspace()
{
    if (s) s->setPage(Session::Page::Home);
}
