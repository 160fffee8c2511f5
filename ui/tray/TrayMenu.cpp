// The tray item's menu on the bus (see TrayMenu.h). Each entry has its own id (above 0); the id 0
// is the root that holds them.
#include "ui/tray/TrayMenu.h"

#include <QDBusMetaType>
#include <QTimer>

namespace {

void registerTypes()
{
    static const bool once = [] {
        qDBusRegisterMetaType<MenuNode>();
        qDBusRegisterMetaType<MenuProperties>();
        qDBusRegisterMetaType<MenuPropertiesList>();
        qDBusRegisterMetaType<MenuRemoved>();
        qDBusRegisterMetaType<MenuRemovedList>();
        qDBusRegisterMetaType<MenuEvent>();
        qDBusRegisterMetaType<MenuEventList>();
        return true;
    }();
    Q_UNUSED(once);
}

QVariantMap only(const QVariantMap &all, const QStringList &names)
{
    if (names.isEmpty()) return all;
    QVariantMap some;
    for (const QString &name : names)
        if (all.contains(name)) some.insert(name, all.value(name));
    return some;
}

} // namespace

QDBusArgument &operator<<(QDBusArgument &arg, const MenuNode &node)
{
    arg.beginStructure();
    arg << node.id << node.properties;
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const MenuNode &child : node.children)
        arg << QDBusVariant(QVariant::fromValue(child));
    arg.endArray();
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, MenuNode &node)
{
    arg.beginStructure();
    arg >> node.id >> node.properties;
    arg.beginArray();
    node.children.clear();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        MenuNode inner;
        child.variant().value<QDBusArgument>() >> inner;
        node.children += inner;
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const MenuProperties &entry)
{
    arg.beginStructure();
    arg << entry.id << entry.properties;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, MenuProperties &entry)
{
    arg.beginStructure();
    arg >> entry.id >> entry.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const MenuRemoved &entry)
{
    arg.beginStructure();
    arg << entry.id << entry.names;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, MenuRemoved &entry)
{
    arg.beginStructure();
    arg >> entry.id >> entry.names;
    arg.endStructure();
    return arg;
}

QDBusArgument &operator<<(QDBusArgument &arg, const MenuEvent &event)
{
    arg.beginStructure();
    arg << event.id << event.event << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, MenuEvent &event)
{
    arg.beginStructure();
    arg >> event.id >> event.event >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

TrayMenu::TrayMenu(QObject *parent) : QObject(parent)
{
    registerTypes();
}

void TrayMenu::setEntries(QList<Entry> entries)
{
    auto same = [](const Entry &a, const Entry &b) {
        return a.id == b.id && a.label == b.label && a.enabled == b.enabled &&
               a.separator == b.separator && a.check == b.check;
    };
    const bool changed = entries.size() != list.size() ||
                         !std::equal(entries.begin(), entries.end(), list.begin(), same);
    list = std::move(entries);
    if (!changed) return;
    ++revision;
    emit LayoutUpdated(revision, 0);
}

bool TrayMenu::choose(const QString &label)
{
    for (const Entry &entry : list)
        if (!entry.separator && entry.label == label) {
            if (!entry.enabled || !entry.run) return false;
            entry.run();
            return true;
        }
    return false;
}

const TrayMenu::Entry *TrayMenu::find(int id) const
{
    for (const Entry &entry : list)
        if (entry.id == id) return &entry;
    return nullptr;
}

QVariantMap TrayMenu::properties(int id) const
{
    QVariantMap p;
    if (id == 0) {
        p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        return p;
    }
    const Entry *found = find(id);
    if (!found) return p;
    const Entry &entry = *found;
    if (entry.separator) {
        p.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return p;
    }
    // The host takes "_" for the mark of an access key; a folder's name may hold one.
    p.insert(QStringLiteral("label"), QString(entry.label).replace(u'_', QStringLiteral("__")));
    p.insert(QStringLiteral("enabled"), entry.enabled);
    if (entry.check >= 0) {
        p.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        p.insert(QStringLiteral("toggle-state"), entry.check);
    }
    return p;
}

uint TrayMenu::GetLayout(int parentId, int recursionDepth, const QStringList &names,
                         MenuNode &layout)
{
    layout = MenuNode{parentId, {}, {}};
    if (parentId != 0 && !find(parentId)) return revision;
    layout.properties = only(properties(parentId), names);
    if (parentId == 0 && recursionDepth != 0)
        for (const Entry &entry : list)
            layout.children += MenuNode{entry.id, only(properties(entry.id), names), {}};
    return revision;
}

MenuPropertiesList TrayMenu::GetGroupProperties(const QList<int> &ids, const QStringList &names)
{
    MenuPropertiesList out;
    for (int id : ids)
        if (id == 0 || find(id)) out += MenuProperties{id, only(properties(id), names)};
    return out;
}

QDBusVariant TrayMenu::GetProperty(int id, const QString &name)
{
    if (id != 0 && !find(id)) return QDBusVariant(QVariant());
    return QDBusVariant(properties(id).value(name));
}

void TrayMenu::Event(int id, const QString &eventId, const QDBusVariant &, uint)
{
    if (eventId == QLatin1String("opened") && id == 0) emit aboutToShow();
    const Entry *entry = find(id);
    if (eventId != QLatin1String("clicked") || !entry || !entry->enabled || !entry->run) return;
    // After the reply: the action may replace the entries or end the program.
    QTimer::singleShot(0, this, entry->run);
}

QList<int> TrayMenu::EventGroup(const MenuEventList &events)
{
    QList<int> idErrors;
    for (const MenuEvent &event : events) {
        if (event.id != 0 && !find(event.id))
            idErrors += event.id;
        else
            Event(event.id, event.event, event.data, event.timestamp);
    }
    return idErrors;
}

bool TrayMenu::AboutToShow(int id)
{
    if (id != 0) return false;
    const uint before = revision;
    emit aboutToShow();
    return revision != before;
}

QList<int> TrayMenu::AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
{
    for (int id : ids) {
        if (id != 0 && !find(id))
            idErrors += id;
        else if (id == 0)
            emit aboutToShow();
    }
    return {};
}
