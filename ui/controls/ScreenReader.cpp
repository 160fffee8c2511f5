// The accessibility factory for our Qt Quick items (see ScreenReader.h).
//
// Qt Quick 6.4 gives every accessible item a QAccessibleQuickItem, whose state never carries
// `disabled`: the AT-SPI bridge then calls every button "enabled" and "sensitive", and a screen
// reader offers a dimmed "确认兑换" as if it could be pressed. Its attached Accessible object
// also answers an empty name for any field with a password echo. Our interface is Qt's own with
// these two answers mended; everything else (tree, geometry, actions, text) stays Qt's. Qt's
// class is private API, so this file builds only against the Qt it was written for.
#include "ui/controls/ScreenReader.h"

#include <QAccessible>
#include <QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>

#include <memory>

static_assert(QT_VERSION_MAJOR == 6 && QT_VERSION_MINOR == 4,
              "Qt Quick's accessible item is private API: check what this version reports itself");

namespace {

class Item : public QAccessibleQuickItem
{
public:
    explicit Item(QQuickItem *item) : QAccessibleQuickItem(item) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        // isEnabled() is the effective state: a control inside the content disabled while the
        // session is busy is disabled too, as it looks.
        if (!item()->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        // A switch says that it is one, and its state (6.4 drops both for a menu item).
        if (item()->property("checkable").toBool()) {
            state.checkable = true;
            state.checked = item()->property("checked").toBool();
        }
        // 6.4 calls every item focusable; a text, a heading or a picture takes no keyboard.
        if (!item()->activeFocusOnTab() && readOnly()) state.focusable = false;
        return state;
    }

    // A menu item that is a switch is heard as one: Qt 6.4's AT-SPI bridge gives a menu item
    // neither a check role nor a checked state.
    QAccessible::Role role() const override
    {
        const QAccessible::Role base = QAccessibleQuickItem::role();
        if (base == QAccessible::MenuItem && item()->property("checkable").toBool())
            return QAccessible::CheckBox;
        return base;
    }

    // Qt lists the press action of a button once for the button and once more for the
    // Accessible.onPressAction handler that AT-SPI needs to reach it: one is said.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleQuickItem::actionNames();
        names.removeDuplicates();
        return names;
    }

    // A gauge's value as a share in percent, 0 to 100, for a progress bar that has one (6.4
    // reads values only from the properties of its own value controls); a spinner has none.
    QVariant currentValue() const override
    {
        if (role() != QAccessible::ProgressBar) return QAccessibleQuickItem::currentValue();
        return item()->property("value");
    }
    QVariant minimumValue() const override
    {
        if (role() != QAccessible::ProgressBar) return QAccessibleQuickItem::minimumValue();
        return 0;
    }
    QVariant maximumValue() const override
    {
        if (role() != QAccessible::ProgressBar) return QAccessibleQuickItem::maximumValue();
        return 100;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface && role() == QAccessible::ProgressBar &&
            item()->property("value").isValid())
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleQuickItem::interface_cast(type);
    }

private:
    // Roles that only show something.
    bool readOnly() const
    {
        switch (role()) {
        case QAccessible::StaticText:
        case QAccessible::Heading:
        case QAccessible::Graphic:
        case QAccessible::ProgressBar:
        case QAccessible::AlertMessage:
        case QAccessible::Grouping:
            return true;
        default:
            return false;
        }
    }

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleQuickItem::text(kind);
        if (kind == QAccessible::Name && text.isEmpty() && role() == QAccessible::EditableText)
            text = item()->property("label").toString();
        // A dialog is named by its title, which 6.4 does not always hand to the dialog's item.
        if (kind == QAccessible::Name && text.isEmpty() && role() == QAccessible::Dialog) {
            for (QObject *up = item()->parent(); up && text.isEmpty(); up = up->parent())
                text = up->property("title").toString();
        }
        return text;
    }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Queried once per class up the object's hierarchy; answer at the first, most derived one,
    // which comes before Qt Quick's own factory is asked at "QQuickItem". (A bare Item, whose
    // most derived class is QQuickItem itself, may get Qt's answer; no control of ours is one.)
    if (className != QLatin1String(object->metaObject()->className())) return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) return nullptr;
    auto face = std::make_unique<Item>(item);
    // Items without an Accessible attachment (or ignored) stay out of the tree, as with Qt's.
    if (!face->isAccessible()) return nullptr;
    // A screen reader keeps what it has read; tell it when an item is enabled or disabled.
    QObject::connect(item, &QQuickItem::enabledChanged, item, [item] {
        QAccessible::State changed;
        changed.disabled = true;
        QAccessibleStateChangeEvent event(item, changed);
        QAccessible::updateAccessibility(&event);
    });
    return face.release();
}

} // namespace

namespace ScreenReader {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace ScreenReader
