// A small file system to fill (see Disk.h).
#include "tests/support/Disk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char *const fillerName = "/.filler";

} // namespace

Disk::Disk(qint64 bytes)
{
    if (!dir.isValid()) {
        failure = QStringLiteral("no temporary folder");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) == 0) {
        mounted = true;
        return;
    }
    failure = QStringLiteral("cannot mount a tmpfs (needs CAP_SYS_ADMIN): ") +
              QString::fromLocal8Bit(std::strerror(errno));
    // No mount here: the write shim of tests/support/mounts.sh answers for the folder instead.
    marks = QFile::decodeName(qgetenv("LUMORA_FULL_MARKS"));
    if (!marks.isEmpty()) mounted = true;
}

Disk::~Disk()
{
    if (mounted) ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
}

QString Disk::path(const QString &relative) const
{
    return relative.isEmpty() ? dir.path() : dir.filePath(relative);
}

bool Disk::fill()
{
    if (!marks.isEmpty()) {
        QFile list(marks);
        if (!list.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
        list.write(QFile::encodeName(dir.path()) + '\n');
        list.close();
        return probe();
    }
    const QByteArray name = QFile::encodeName(dir.path()) + fillerName;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Large pieces first, then ever smaller ones, until not one byte more goes in.
    const QByteArray block(1 << 16, 'x');
    for (qsizetype size = block.size(); size >= 1; size /= 2) {
        while (::write(fd, block.constData(), size_t(size)) == size) {
        }
    }
    ::close(fd);
    return probe();
}

bool Disk::probe() const
{
    // The proof: a new file takes not one byte.
    const QByteArray probe = QFile::encodeName(dir.path()) + "/.probe";
    const int test = ::open(probe.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool full = false;
    if (test >= 0) {
        full = ::write(test, "x", 1) < 0 && errno == ENOSPC;
        ::close(test);
        ::unlink(probe.constData());
    }
    return full;
}

void Disk::free()
{
    if (!marks.isEmpty()) {
        QFile list(marks);
        if (!list.open(QIODevice::ReadOnly)) return;
        QList<QByteArray> lines = list.readAll().split('\n');
        list.close();
        lines.removeAll(QFile::encodeName(dir.path()));
        lines.removeAll(QByteArray());
        if (list.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            for (const QByteArray &line : lines)
                list.write(line + '\n');
        }
        return;
    }
    QFile::remove(dir.path() + QLatin1String(fillerName));
}

QStringList Disk::files(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.removeAll(QString::fromLatin1(fillerName + 1));
    found.sort();
    return found;
}
