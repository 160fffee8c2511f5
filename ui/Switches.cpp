// The user's switches (see Switches.h).
#include "ui/Switches.h"

#include "session/Autostart.h"

#include <QCoreApplication>
#include <QQmlEngine>

Switches::Switches() : program(QCoreApplication::applicationFilePath()) {}

Switches *Switches::instance()
{
    static Switches *one = new Switches;
    return one;
}

Switches *Switches::create(QQmlEngine *, QJSEngine *)
{
    Switches *one = instance();
    QQmlEngine::setObjectOwnership(one, QQmlEngine::CppOwnership);
    return one;
}

bool Switches::startAtLogin() const
{
    return Autostart::enabled();
}

void Switches::setStartAtLogin(bool on)
{
    // A failed write leaves the file, and so the switch, as it was.
    emit saved(Autostart::name, Autostart::notice(Autostart::set(on, program)));
    reread();
}

bool Switches::alerts() const
{
    return preferences.alerts();
}

void Switches::setAlerts(bool on)
{
    // A change that cannot be written still holds for this run.
    emit saved(Preferences::name, Preferences::notice(preferences.setAlerts(on)));
    reread();
}

void Switches::reread()
{
    // Both are read where they live each time they are asked for; the menus just ask again.
    emit startAtLoginChanged();
    emit alertsChanged();
}
