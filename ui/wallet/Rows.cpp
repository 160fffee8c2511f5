// Rows of a view, updated in place.
#include "ui/wallet/Rows.h"

#include <utility>

Rows::Rows(QStringList keys, QObject *parent) : QAbstractListModel(parent), keys(std::move(keys)) {}

void Rows::replace(const QVariantList &rows)
{
    const int before = int(items.size());
    const int after = int(rows.size());
    const int kept = std::min(before, after);
    for (int i = 0; i < kept; ++i) {
        if (items.at(i) == rows.at(i)) continue;
        items[i] = rows.at(i);
        emit dataChanged(index(i), index(i));
    }
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        items.append(rows.mid(before));
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        items.resize(after);
        endRemoveRows();
    }
    if (after != before) emit countChanged();
}

int Rows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(items.size());
}

QVariant Rows::data(const QModelIndex &index, int role) const
{
    const int key = role - Qt::UserRole - 1;
    if (!index.isValid() || index.row() >= items.size() || key < 0 || key >= keys.size()) return {};
    return items.at(index.row()).toMap().value(keys.at(key));
}

QHash<int, QByteArray> Rows::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int i = 0; i < keys.size(); ++i)
        names.insert(Qt::UserRole + 1 + i, keys.at(i).toUtf8());
    return names;
}
