// The validity line of a view as it reads now. The session words it from the account record and
// the clock; this reads it again when the line comes on screen and, while it is on screen, when
// the days left drop or the period ends, and at the latest each minute. Off screen nothing wakes:
// the program may sit in the tray for days with its windows hidden.
#pragma once

#include "session/Today.h"
#include "ui/ViewModel.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class Validity : public QObject, public ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    // Whether the line is on screen: the view binds its own and its window's visibility.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit Validity(QObject *parent = nullptr);

    bool shown() const { return m_shown; }
    void setShown(bool value);
    QString text() const { return m_text; }

signals:
    void sessionChanged();
    void shownChanged();
    void textChanged();

private:
    void follow(Session &session) override;
    void sessionSet() override;
    // Reads the line and, while it is shown, sets the wake-up for its next change.
    void read();

    bool m_shown = false;
    QString m_text;
    QTimer wake;
    // Wakes the line when the wall clock moved under it (a sleep, a clock or zone set).
    Today day;
};
