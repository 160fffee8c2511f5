// The user's two switches as the tray menu and the main window's account menu show them:
// "登录时启动" (the autostart entry, read back from its file each time it is shown) and "余额提醒"
// (the account alerts, kept in the user's preferences). Both menus bind to this one object, so a
// change made in one is seen in the other.
#pragma once

#include "session/Preferences.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

class Switches : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool startAtLogin READ startAtLogin WRITE setStartAtLogin NOTIFY startAtLoginChanged)
    Q_PROPERTY(bool alerts READ alerts WRITE setAlerts NOTIFY alertsChanged)

public:
    static Switches *instance();
    static Switches *create(QQmlEngine *, QJSEngine *);

    // What the autostart entry starts: this executable (with --background).
    void setProgram(const QString &path) { program = path; }

    bool startAtLogin() const;
    void setStartAtLogin(bool on);
    bool alerts() const;
    void setAlerts(bool on);

    // Reads both again (a menu about to be shown): the file may have changed outside.
    Q_INVOKABLE void reread();

signals:
    void startAtLoginChanged();
    void alertsChanged();
    // A switch's file could not be written (`notice` says why), or, with an empty notice, was
    // written: for the session's notice of what could not be saved (Session::unsaved).
    void saved(const QString &what, const QString &notice);

private:
    Switches();

    QString program;
    Preferences preferences;
};
