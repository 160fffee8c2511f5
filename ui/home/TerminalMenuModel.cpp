// The home page's terminal menu.
#include "ui/home/TerminalMenuModel.h"

#include "session/Recent.h"
#include "session/Session.h"

TerminalMenuModel::TerminalMenuModel(QObject *parent) : QObject(parent), ViewModel(this) {}

void TerminalMenuModel::follow(Session &session)
{
    // A launch puts its folder first; another account has folders of its own.
    connect(&session.launch().recent(), &Recent::changed, this, &TerminalMenuModel::reread);
    connect(&session, &Session::meChanged, this, &TerminalMenuModel::reread);
}

void TerminalMenuModel::sessionSet()
{
    emit sessionChanged();
    reread();
}

void TerminalMenuModel::reread()
{
    // What the menu would show; the disk is looked at when it opens.
    set(s && s->isSigned() ? s->launch().recent().kept(s->profile()) : QStringList());
}

void TerminalMenuModel::set(const QStringList &folders)
{
    if (folders == list) return;
    list = folders;
    emit foldersChanged();
}

QStringList TerminalMenuModel::names() const
{
    QStringList names;
    for (const QString &folder : list)
        names.append(Recent::name(folder));
    return names;
}

void TerminalMenuModel::press()
{
    if (!s || !s->usable()) return;
    set(s->launch().recentFolders());
    if (list.isEmpty())
        s->launch().terminal();
    else
        emit menuWanted();
}

void TerminalMenuModel::launch(int index)
{
    if (!s || !s->usable() || index < 0 || index >= list.size()) return;
    // Once the menu has closed: the launch may change the list its entries are made from (a
    // folder gone is dropped at once), and the entry chosen must not go while it has the keyboard.
    QMetaObject::invokeMethod(
        this,
        [this, folder = list.at(index)] {
            if (s) s->launch().terminalIn(folder);
        },
        Qt::QueuedConnection);
}

void TerminalMenuModel::choose()
{
    if (s && s->usable()) s->launch().terminal();
}
