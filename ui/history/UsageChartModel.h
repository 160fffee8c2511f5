// The history page's chart of the last 30 days from the account's ledger: one row per calendar
// day, oldest first, with the credits spent that day (its bar), whether credits came in (its
// mark), and the texts a person hovering it or a screen reader hears; beside it the credits spent
// per model in the last 7 and 30 days, under the model's display name where the account's
// models know it. Made only while the history page is open, and again when the ledger, the
// account's models or the day change.
#pragma once

#include "session/Today.h"
#include "session/Usage.h"
#include "ui/ViewModel.h"

#include <QAbstractListModel>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

class UsageChartModel : public QAbstractListModel, public ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    // Per model, most spent first: {name, week, month} with the amounts written as the pages
    // write them; at most `shownModels` rows, the last of them "其他" where more have usage.
    Q_PROPERTY(QVariantList models READ modelRows NOTIFY changed)
    // All models together, as above.
    Q_PROPERTY(QString week READ week NOTIFY changed)
    Q_PROPERTY(QString month READ month NOTIFY changed)
    // Nothing spent or gained in the 30 days.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    enum Role { Date = Qt::UserRole + 1, Level, Spent, Gained, Tip };

    explicit UsageChartModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariantList modelRows() const;
    QString week() const;
    QString month() const;
    bool empty() const;

    // A day as the chart names it: "3月9日".
    static QString dayName(const QDate &date);
    // What a day's bar says on hover and to a screen reader: the date and the day's total,
    // "3月9日 · 已用 1.2345 积分", with " · 获得 100 积分" where credits came in.
    static QString tip(const Usage::Day &day);

    // The rows "按模型" shows: the models named, most spent first, and last one row with an empty
    // id (shown as "其他") for the records without a model; where that is more than `limit` rows,
    // the `limit` - 1 most spent and "其他" adding up all the rest. The rows add up to what all
    // models spent.
    static constexpr int shownModels = 4;
    static std::vector<Usage::Model> shown(const std::vector<Usage::Model> &totals,
                                           int limit = shownModels);

    // The zone the days are counted in; the local one as it is at each reading unless a test
    // names another.
    void setZone(const QTimeZone &value);

signals:
    void sessionChanged();
    void changed();

private:
    void follow(Session &session) override;
    void sessionSet() override;
    void update();

    std::optional<QTimeZone> fixed;
    std::vector<Usage::Day> days;
    std::vector<Usage::Model> totals;
    QHash<QString, QString> names; // model id to display name
    Usage::Sum peak = 0;           // the most spent on one day
    // The days move on with the calendar, whether or not anything is booked.
    Today day;
};
