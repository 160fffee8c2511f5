// The user's own preferences: a small JSON file in the user's configuration folder,
// $XDG_CONFIG_HOME/Lumora/preferences.json. It is the user's, not the installation's (the relay
// setting is in Settings), it is readable by the user only, and it never holds a token.
//
// The file is the user's: it is rewritten only when it reads as one JSON object, with every
// member this version does not know kept, and never through a symbolic link. A change that cannot
// be written (a full disk, a file that is not a JSON object) holds in memory for the rest of the
// run, in every Preferences of that file, and goes to the file with the next write that succeeds.
#pragma once

#include "launcher/Files.h"
#include "session/Texts.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <optional>
#include <utility>

class Preferences
{
public:
    // $XDG_CONFIG_HOME/Lumora/preferences.json, with ~/.config where XDG_CONFIG_HOME is unset,
    // empty or not an absolute path.
    static QString file();
    // Whether `text` has the shape of a profile id (24 lower-case hex characters): only those
    // are kept as keys of the file's per-profile members.
    static bool profileId(const QString &text);

    explicit Preferences(QString path = file());

    // Profile ids whose launch token could not be deleted because the keyring was locked; they
    // are tried again at the next start or sign-in. Only well-formed profile ids are read back.
    QStringList pending() const;
    // Writes the file only when the list changes; what came of the write.
    Launcher::Files::Written setPending(const QStringList &ids);

    // Whether the desktop's notifications tell the account's moments (credit running low, the
    // period ending, a payment landed); on unless the user turned them off.
    bool alerts() const;
    Launcher::Files::Written setAlerts(bool on);

    // The period (its end and its total, as the account record had them) for which profile `id`
    // was told that its credit runs out before the period's end; none when none was. Only
    // well-formed profile ids are kept.
    std::optional<std::pair<qint64, qint64>> forewarned(const QString &id) const;
    Launcher::Files::Written setForewarned(const QString &id, qint64 ends, qint64 total);
    // The project folders of the last terminal launches, by profile id, as the member stands
    // (Recent reads and checks each list); setRecent() writes the member whole, an empty one
    // removes it.
    QJsonObject recent() const;
    Launcher::Files::Written setRecent(const QJsonObject &folders);
    // "保持登录": on, off, or never used (nothing to clean up). It is the switch only; the token
    // itself is kept in the Secret Service (Keep), never here.
    std::optional<bool> keep() const;
    Launcher::Files::Written setKeep(std::optional<bool> on);

    // The preferences as a notice of a failed write names them.
    static inline const QString name = Texts::Session::preferencesFile;
    // The code of a write refused because the file is there but is not a JSON object.
    static constexpr int notObject = EBADMSG;
    // What the user is told of a failed write: "磁盘空间不足，偏好设置未能保存。"; empty for
    // a write that succeeded.
    static QString notice(Launcher::Files::Written written);

private:
    // The file's members as read: empty for no file; none for a file that is there but cannot be
    // read or is not a JSON object (`code` says which).
    std::optional<QJsonObject> stored(int &code) const;
    // The file's members with the changes not yet written laid over them.
    QJsonObject read() const;
    // Changes of this file are held in memory, not yet written.
    bool unwritten() const;
    // Sets member `key` to `value` (undefined: removes it) and writes the file.
    Launcher::Files::Written change(const QString &key, const QJsonValue &value);

    QString path;
};
