// The project folders of the last terminal launches, per account profile: at most five, the most
// recent first, kept in the user's preferences (see Preferences.h) as their paths and nothing
// else. A folder goes to the front each time Codex is started in it; one that no longer exists is
// dropped when the list is offered; a name that lost bytes to a wrong encoding (not UTF-8, which
// the terminal script could not name) is never kept.
#pragma once

#include "launcher/Files.h"
#include "session/Preferences.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class Recent : public QObject
{
    Q_OBJECT

public:
    // How many folders a profile keeps.
    static constexpr qsizetype most = 5;

    explicit Recent(QString path = Preferences::file(), QObject *parent = nullptr);

    // The profile's folders as kept, the most recent first, without looking at the disk.
    QStringList kept(const QString &profile) const;
    // The profile's folders that are still there, as a menu offers them: those that are gone
    // are dropped from the preferences too. `written` says what came of that write, and stays
    // empty when nothing had to be written.
    QStringList offered(const QString &profile,
                        std::optional<Launcher::Files::Written> *written = nullptr);
    // Codex was started in `folder` for `profile`: it goes to the front. A folder that may not
    // be kept changes nothing (no write: empty).
    std::optional<Launcher::Files::Written> remember(const QString &profile, const QString &folder);
    // Drops `folder` from the profile's folders; empty when it was not among them.
    std::optional<Launcher::Files::Written> forget(const QString &profile, const QString &folder);

    // The profile's list with `folder` put in front: named once, at most `most` long.
    static QStringList placed(const QStringList &folders, const QString &folder);
    // Whether `folder` may be kept: an absolute path whose name did not lose bytes.
    static bool keepable(const QString &folder);
    // Whether `folder` is there, as a folder.
    static bool there(const QString &folder);
    // The name a menu shows for `folder`: its last component ("/" for the root).
    static QString name(const QString &folder);

signals:
    // A profile's folders changed (a launch, a folder found gone).
    void changed();

private:
    std::optional<Launcher::Files::Written> store(const QString &profile,
                                                  const QStringList &folders);

    Preferences preferences;
};
