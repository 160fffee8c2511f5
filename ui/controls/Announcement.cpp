// The notice, said to a screen reader.
#include "ui/controls/Announcement.h"

#include <QAccessible>

void Announcement::setItem(QQuickItem *value)
{
    if (m_item == value) return;
    m_item = value;
    emit itemChanged();
}

void Announcement::setText(const QString &value)
{
    if (m_text == value) return;
    m_text = value;
    emit textChanged();
    // After the item's own name has followed the same text, whatever order the bindings take.
    if (!m_text.isEmpty())
        QMetaObject::invokeMethod(this, &Announcement::announce, Qt::QueuedConnection);
}

void Announcement::announce()
{
    if (!m_item || m_text.isEmpty() || !QAccessible::isActive()) return;
    QAccessibleEvent alert(m_item.data(), QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    QAccessibleEvent shown(m_item.data(), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
