// The keyboard user, told from the input events of the application's windows.
#include "ui/controls/Keyboard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWindow>

Keyboard::Keyboard(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool Keyboard::eventFilter(QObject *watched, QEvent *event)
{
    // Each event reaches the filter once for its window; the items it is delivered to after
    // that are not QWindows.
    if (!watched->isWindowType()) return false;
    bool now = m_used;
    switch (event->type()) {
    case QEvent::KeyPress:
        // A modifier alone (Alt to look at the menu, Ctrl before a wheel) says nothing yet.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            break;
        default:
            now = true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        now = false;
        break;
    default:
        break;
    }
    if (now != m_used) {
        m_used = now;
        emit usedChanged();
    }
    return false;
}
