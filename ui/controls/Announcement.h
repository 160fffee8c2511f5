// Says a changed text to a screen reader without moving the keyboard: the session's notice after
// an action. Qt 6.4 has no call for an announcement, so the item that shows the text (an alert
// message for assistive technology) raises an accessibility alert event, which the platforms that
// know it speak, and tells that it is showing again, which AT-SPI passes on and a screen reader
// reads out for an alert.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Announcement : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The item whose accessible name is the text.
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit Announcement(QObject *parent = nullptr) : QObject(parent) {}

    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *value);
    QString text() const { return m_text; }
    void setText(const QString &value);

signals:
    void itemChanged();
    void textChanged();

private:
    void announce();

    QPointer<QQuickItem> m_item;
    QString m_text;
};
