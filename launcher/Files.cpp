// File helpers of the launcher.
#include "launcher/Files.h"

#include "service/Issue.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace Launcher::Files {

void fail(int code)
{
    throw Issue{QString::fromLocal8Bit(std::strerror(code))};
}

void makePath(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    QString prefix;
    for (const QString &part : parts) {
        prefix += u'/' + part;
        const QByteArray native = QFile::encodeName(prefix);
        struct stat info;
        if (::stat(native.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) fail(ENOTDIR);
            continue;
        }
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) fail(errno);
    }
}

void replace(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw Issue{file.errorString()};
    // The profile's files name the account's relay and its own executable: the user's only,
    // also where an earlier file had looser permissions, which a replacement would otherwise take.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw Issue{why};
    }
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw Issue{why};
    }
    if (!file.commit()) throw Issue{file.errorString()};
}

} // namespace Launcher::Files
