// The user's own preferences: a small JSON file in the user's configuration folder,
// $XDG_CONFIG_HOME/Lumora/preferences.json. It is the user's, not the installation's (the relay
// setting is in Settings), it is readable by the user only, and it never holds a token.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

class Preferences
{
public:
    // $XDG_CONFIG_HOME/Lumora/preferences.json, with ~/.config where XDG_CONFIG_HOME is unset,
    // empty or not an absolute path.
    static QString file();

    explicit Preferences(QString path = file());

    // Profile ids whose launch token could not be deleted because the keyring was locked; they
    // are tried again at the next start or sign-in. Only well-formed profile ids are read back.
    QStringList pending() const;
    // Writes the file only when the list changes; false when it could not be written.
    bool setPending(const QStringList &ids);

    // Whether the desktop's notifications tell the account's moments (credit running low, the
    // period ending, a payment landed); on unless the user turned them off.
    bool alerts() const;
    // False when the file could not be written.
    bool setAlerts(bool on);

private:
    // The file's members; members of other preferences are kept as they are.
    QJsonObject read() const;
    bool write(const QJsonObject &values) const;

    QString path;
};
