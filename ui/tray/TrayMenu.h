// The tray item's menu, exported on the session bus as com.canonical.dbusmenu for the host to
// draw: a flat list of entries (texts, switches with a check mark, separators), each with what a
// click on it does. The tray fills it and replaces it whenever what it shows changes.
#pragma once

#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// A node of the menu's layout: (ia{sv}av), its children again nodes inside variants.
struct MenuNode
{
    int id = 0;
    QVariantMap properties;
    QList<MenuNode> children;
};

// An entry's properties: (ia{sv}).
struct MenuProperties
{
    int id = 0;
    QVariantMap properties;
};
using MenuPropertiesList = QList<MenuProperties>;

// Names of properties an entry no longer has: (ias).
struct MenuRemoved
{
    int id = 0;
    QStringList names;
};
using MenuRemovedList = QList<MenuRemoved>;

// One event of a group: (isvu).
struct MenuEvent
{
    int id = 0;
    QString event;
    QDBusVariant data;
    uint timestamp = 0;
};
using MenuEventList = QList<MenuEvent>;

Q_DECLARE_METATYPE(MenuNode)
Q_DECLARE_METATYPE(MenuProperties)
Q_DECLARE_METATYPE(MenuRemoved)
Q_DECLARE_METATYPE(MenuEvent)

QDBusArgument &operator<<(QDBusArgument &arg, const MenuNode &node);
const QDBusArgument &operator>>(const QDBusArgument &arg, MenuNode &node);
QDBusArgument &operator<<(QDBusArgument &arg, const MenuProperties &entry);
const QDBusArgument &operator>>(const QDBusArgument &arg, MenuProperties &entry);
QDBusArgument &operator<<(QDBusArgument &arg, const MenuRemoved &entry);
const QDBusArgument &operator>>(const QDBusArgument &arg, MenuRemoved &entry);
QDBusArgument &operator<<(QDBusArgument &arg, const MenuEvent &event);
const QDBusArgument &operator>>(const QDBusArgument &arg, MenuEvent &event);

class TrayMenu : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    struct Entry
    {
        QString label;       // empty with `separator`
        bool enabled = true; // a line of figures is shown but cannot be chosen
        bool separator = false;
        int check = -1;            // a switch: 0 off, 1 on; -1 an ordinary entry
        std::function<void()> run; // what choosing it does
        // Its id on the bus, fixed for what the entry is (not where it stands), so that a click
        // on a menu the host drew before the entries changed still means the same entry.
        int id = 0;
    };

    explicit TrayMenu(QObject *parent = nullptr);

    // Replaces the entries; the host is told to read the menu again where anything changed.
    void setEntries(QList<Entry> entries);
    const QList<Entry> &entries() const { return list; }

    // Does what the entry labelled `label` does, as a host's click on it would. False when there
    // is no such entry or it cannot be chosen.
    bool choose(const QString &label);

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                   MenuNode &layout);
    MenuPropertiesList GetGroupProperties(const QList<int> &ids, const QStringList &propertyNames);
    QDBusVariant GetProperty(int id, const QString &name);
    void Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp);
    QList<int> EventGroup(const MenuEventList &events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors);

signals:
    void ItemsPropertiesUpdated(const MenuPropertiesList &updated, const MenuRemovedList &removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

    // The host is about to show the menu: what it shows may be read again first.
    void aboutToShow();

private:
    QVariantMap properties(int id) const;
    const Entry *find(int id) const;

    QList<Entry> list;
    uint revision = 1;
};
