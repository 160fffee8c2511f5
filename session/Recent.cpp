// The recent project folders of the terminal launches (see Recent.h).
#include "session/Recent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <sys/stat.h>

namespace {

// One spelling per folder, so that "/a/b/" and "/a/./b" are the same entry.
QString clean(const QString &folder)
{
    return QDir::cleanPath(folder);
}

} // namespace

Recent::Recent(QString path, QObject *parent) : QObject(parent), preferences(std::move(path)) {}

bool Recent::keepable(const QString &folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return false;
    // As the launch judges it: only a name that lost bytes holds U+FFFD and names nothing; a
    // folder whose name really holds that character exists as given.
    if (!folder.contains(QChar::ReplacementCharacter)) return true;
    struct stat info;
    return ::stat(QFile::encodeName(folder).constData(), &info) == 0;
}

bool Recent::there(const QString &folder)
{
    return keepable(folder) && QFileInfo(folder).isDir();
}

QString Recent::name(const QString &folder)
{
    QString path = clean(folder);
    if (path == QLatin1String("/")) return path;
    return path.section(u'/', -1);
}

QStringList Recent::placed(const QStringList &folders, const QString &folder)
{
    QStringList list{clean(folder)};
    for (const QString &one : folders) {
        if (list.size() >= most) break;
        if (!list.contains(clean(one))) list.append(clean(one));
    }
    return list;
}

QStringList Recent::kept(const QString &profile) const
{
    QStringList folders;
    if (!Preferences::profileId(profile)) return folders;
    // A hand edit may have left anything here: only paths that could have been written are read.
    for (const QJsonValue value : preferences.recent().value(profile).toArray()) {
        const QString folder = clean(value.toString());
        if (folders.size() >= most) break;
        if (keepable(folder) && !folders.contains(folder)) folders.append(folder);
    }
    return folders;
}

QStringList Recent::offered(const QString &profile,
                            std::optional<Launcher::Files::Written> *written)
{
    const QStringList all = kept(profile);
    QStringList folders;
    for (const QString &folder : all)
        if (there(folder)) folders.append(folder);
    if (folders != all) {
        const auto result = store(profile, folders);
        if (written) *written = result;
    }
    return folders;
}

std::optional<Launcher::Files::Written> Recent::remember(const QString &profile,
                                                         const QString &folder)
{
    if (!Preferences::profileId(profile) || !keepable(folder)) return std::nullopt;
    const QStringList before = kept(profile);
    const QStringList after = placed(before, folder);
    if (after == before) return std::nullopt;
    return store(profile, after);
}

std::optional<Launcher::Files::Written> Recent::forget(const QString &profile,
                                                       const QString &folder)
{
    QStringList folders = kept(profile);
    if (folders.removeAll(clean(folder)) == 0) return std::nullopt;
    return store(profile, folders);
}

std::optional<Launcher::Files::Written> Recent::store(const QString &profile,
                                                      const QStringList &folders)
{
    // The other profiles' lists, and whatever else a hand put in the member, stay as they are.
    QJsonObject all = preferences.recent();
    if (folders.isEmpty())
        all.remove(profile);
    else
        all.insert(profile, QJsonArray::fromStringList(folders));
    const auto written = preferences.setRecent(all);
    emit changed();
    return written;
}
