// The validity line of a view as it reads now. The session words it from the account record and
// the clock; this reads it again when the line comes on screen and, while it is on screen, when
// the days left drop or the period ends, and at the latest each minute. Off screen nothing wakes:
// the program may sit in the tray for days with its windows hidden.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class Session;

class Validity : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *session READ session WRITE setSession NOTIFY sessionChanged)
    // Whether the line is on screen: the view binds its own and its window's visibility.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit Validity(QObject *parent = nullptr);

    QObject *session() const;
    void setSession(QObject *value);
    bool shown() const { return m_shown; }
    void setShown(bool value);
    QString text() const { return m_text; }

signals:
    void sessionChanged();
    void shownChanged();
    void textChanged();

private:
    // Reads the line and, while it is shown, sets the wake-up for its next change.
    void read();

    QPointer<Session> s;
    bool m_shown = false;
    QString m_text;
    QTimer wake;
};
