// The credit's forecast as the credit card and the tray panel show it (Forecast::line), read
// again with each account record (the credit poll's too: time alone moves the period's end
// nearer), with the ledger, and when the day turns; empty without enough history.
#pragma once

#include "session/Today.h"
#include "ui/ViewModel.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ForecastLine : public QObject, public ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    // Whether the line is on screen: the day is then looked at each minute.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit ForecastLine(QObject *parent = nullptr);

    bool shown() const { return day.shown(); }
    void setShown(bool value);
    QString text() const { return m_text; }

signals:
    void sessionChanged();
    void shownChanged();
    void textChanged();

private:
    void follow(Session &session) override;
    void sessionSet() override;
    void read();

    QString m_text;
    Today day; // the week looked back over moves on with the day
};
