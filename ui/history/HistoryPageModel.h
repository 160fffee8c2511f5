// The history page's record list: the entries of the account record's "history", in the order
// received, each with its title, its time and its signed change. A list model identified by
// position, so that a refresh of the record updates the rows in place and the list keeps its
// scroll position; the rows' texts are made only for the rows on show.
#pragma once

#include "service/Json.h"
#include "ui/ViewModel.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

class HistoryPageModel : public QAbstractListModel, public ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { Title = Qt::UserRole + 1, Time, Change, Last };

    explicit HistoryPageModel(QObject *parent = nullptr);

    int count() const { return int(entries.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // An entry's lines: "kind" and "model" with two spaces between them (also when the model is
    // empty); the time in the user's locale and time zone; the change as the session writes
    // amounts, with "+" before a gain.
    static QString title(const Json &entry);
    static QString time(const Json &entry);
    static QString change(const Session &session, const Json &entry);

    // "前往工作台": the workspace page, without a refresh.
    Q_INVOKABLE void workspace();

signals:
    void sessionChanged();
    void countChanged();

private:
    void follow(Session &session) override;
    void sessionSet() override;
    void update();

    QList<Json> entries;
};
