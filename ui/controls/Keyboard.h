// Whether the person at the window works it with the keyboard: set by a key press, cleared by a
// mouse press or a touch. Focus that the views move on their own (to a page's first control,
// back to a dialog's opener) shows its ring only for a keyboard user, as Tab's focus does.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class Keyboard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool used READ used NOTIFY usedChanged)
    // The focus reason for a move the views make: Tab's for a keyboard user, so that the ring
    // shows, another one otherwise.
    Q_PROPERTY(int reason READ reason NOTIFY usedChanged)

public:
    explicit Keyboard(QObject *parent = nullptr);

    bool used() const { return m_used; }
    int reason() const { return m_used ? Qt::TabFocusReason : Qt::OtherFocusReason; }

signals:
    void usedChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_used = false;
};
