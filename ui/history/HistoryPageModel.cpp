// History page record list and its one action.
#include "ui/history/HistoryPageModel.h"

#include "session/Moment.h"
#include "session/Session.h"

History::History(QObject *parent) : QAbstractListModel(parent) {}

void History::setSession(Session *value)
{
    if (s == value) return;
    if (s) disconnect(s, nullptr, this, nullptr);
    s = value;
    if (s) connect(s, &Session::meChanged, this, &History::update);
    emit sessionChanged();
    update();
}

void History::update()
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

int History::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(entries.size());
}

QVariant History::data(const QModelIndex &index, int role) const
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

QHash<int, QByteArray> History::roleNames() const
{
    return {{Title, "title"}, {Time, "time"}, {Change, "change"}, {Last, "last"}};
}

QString History::title(const Json &entry)
{
    return entry.s(QStringLiteral("kind")) + QStringLiteral("  ") +
           entry.s(QStringLiteral("model"));
}

QString History::time(const Json &entry)
{
    return moment(entry.n(QStringLiteral("ts")));
}

QString History::change(const Session &session, const Json &entry)
{
    const qint64 delta = entry.n(QStringLiteral("delta"));
    return (delta > 0 ? QStringLiteral("+") : QString()) + session.amount(delta);
}

void History::workspace()
{
    if (s) s->setPage(0);
}
