// What the home page's "终端" button offers: the account's recent project folders (their names
// for the menu, their paths for its tooltips and the screen reader), then the folder chooser.
// Without a recent folder the button asks for one with the chooser at once, as it always did.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "session/Session.h"
#include "ui/ViewModel.h"

class TerminalMenuModel : public QObject, public ViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Session *session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QStringList folders READ folders NOTIFY foldersChanged)
    Q_PROPERTY(QStringList names READ names NOTIFY foldersChanged)

public:
    explicit TerminalMenuModel(QObject *parent = nullptr);

    QStringList folders() const { return list; }
    QStringList names() const;

    // "终端" pressed: the folders are read again (those gone are dropped) and the menu is
    // wanted, or, with none left, the chooser is asked for.
    Q_INVOKABLE void press();
    // The menu's entries: the recent folder at `index`, and "选择文件夹…".
    Q_INVOKABLE void launch(int index);
    Q_INVOKABLE void choose();

signals:
    void sessionChanged();
    void foldersChanged();
    // The view opens its menu.
    void menuWanted();

private:
    void follow(Session &session) override;
    void sessionSet() override;
    void reread();
    void set(const QStringList &folders);

    QStringList list;
};
