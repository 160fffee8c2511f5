// A list of rows for a view, each row a map of texts and flags under fixed keys, which the
// delegates read as roles. Rows are identified by position: replacing the list updates the rows
// that stayed in place (only those that changed), adds or removes the rest, so that the views
// keep their delegates, their focus and their scroll position across refreshes.
#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class Rows : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows are made by the views' figures.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit Rows(QStringList keys, QObject *parent = nullptr);

    void replace(const QVariantList &rows);
    const QVariantList &list() const { return items; }
    int count() const { return int(items.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QStringList keys;
    QVariantList items;
};
