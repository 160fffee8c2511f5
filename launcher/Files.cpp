// The file writer of the program (see Files.h).
//
// Why not QSaveFile: it buffers small writes, so its write() reports every byte taken while the
// disk is full, and the flush that fails inside commit() still links the short temporary file
// into place. Here every step is a system call whose result decides the next one.
#include "launcher/Files.h"
#include "launcher/Texts.h"

#include "service/Issue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Launcher::Files {

namespace {

const QByteArray marker = QByteArrayLiteral(".lumora-");
constexpr int suffixLength = 6;

// ".<name>.lumora-" : the start of every temporary name of `name`.
QByteArray stem(const QByteArray &name)
{
    return '.' + name + marker;
}

bool temporaryOf(const QByteArray &stemmed, const char *entry)
{
    const qsizetype length = qsizetype(std::strlen(entry));
    if (length != stemmed.size() + suffixLength ||
        std::strncmp(entry, stemmed.constData(), size_t(stemmed.size())) != 0)
        return false;
    for (const char *c = entry + stemmed.size(); *c; ++c) {
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')))
            return false;
    }
    return true;
}

// Removes what a run killed between writing and renaming left beside the target.
void sweep(int folder, const QByteArray &name)
{
    const int listed = ::dup(folder);
    if (listed < 0) return;
    DIR *entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    const QByteArray stemmed = stem(name);
    while (const dirent *entry = ::readdir(entries)) {
        if (temporaryOf(stemmed, entry->d_name)) ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

// The file a chain of symbolic links at `path` ends at (which need not exist yet).
std::optional<QByteArray> resolved(QByteArray path, int &code)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0) {
            code = errno;
            return std::nullopt;
        }
        target.truncate(length);
        if (!target.startsWith('/')) {
            const qsizetype slash = path.lastIndexOf('/');
            target = (slash < 0 ? QByteArray() : path.left(slash + 1)) + target;
        }
        path = target;
    }
    code = ELOOP;
    return std::nullopt;
}

bool writeAll(int fd, const QByteArray &bytes, int &code)
{
    const char *at = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t done = ::write(fd, at, left);
        if (done < 0) {
            if (errno == EINTR) continue;
            code = errno;
            return false;
        }
        at += done;
        left -= size_t(done);
    }
    return true;
}

// Closes the descriptor when the scope ends, once.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

Written put(const QString &path, const QByteArray &bytes, Link link,
            std::optional<mode_t> mode) noexcept
{
    try {
        QByteArray native = QFile::encodeName(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        struct stat old;
        if (::lstat(native.constData(), &old) == 0 && S_ISLNK(old.st_mode)) {
            if (link == Link::Refuse) return {ELOOP};
            int code = 0;
            const auto target = resolved(native, code);
            if (!target) return {code};
            native = *target;
        }
        bool existed = ::stat(native.constData(), &old) == 0;
        if (existed && S_ISDIR(old.st_mode)) return {EISDIR};
        // A device or a pipe is not replaced by a file of the same name.
        if (existed && !S_ISREG(old.st_mode)) return {EINVAL};
        if (!existed && errno != ENOENT) return {errno};

        const qsizetype slash = native.lastIndexOf('/');
        const QByteArray name = native.mid(slash + 1);
        const QByteArray folderName = slash <= 0 ? QByteArray("/") : native.left(slash);
        Descriptor folder{::open(folderName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (folder.fd < 0) return {errno};
        sweep(folder.fd, name);

        // A name of our own pattern that no other file has: created here or not at all.
        static const char alphabet[] =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QByteArray temporary;
        Descriptor out;
        for (int tries = 0; out.fd < 0; ++tries) {
            temporary = stem(name);
            for (int i = 0; i < suffixLength; ++i)
                temporary +=
                    alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet) - 1)];
            // Where neither a mode nor an old file decides, the kernel applies the umask to 0666.
            out.fd = ::openat(folder.fd, temporary.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              mode || existed ? 0600 : 0666);
            if (out.fd < 0 && (errno != EEXIST || tries > 100)) return {errno};
        }
        const auto abandon = [&](int code) {
            ::close(out.fd);
            out.fd = -1;
            ::unlinkat(folder.fd, temporary.constData(), 0);
            return Written{code};
        };

        if (mode || existed) {
            if (::fchmod(out.fd, mode ? *mode : old.st_mode & 07777) != 0) return abandon(errno);
        }

        int code = 0;
        if (!writeAll(out.fd, bytes, code)) return abandon(code);
        if (::fsync(out.fd) != 0) return abandon(errno);
        const int closing = ::close(out.fd);
        out.fd = -1;
        if (closing != 0) {
            const int why = errno;
            ::unlinkat(folder.fd, temporary.constData(), 0);
            return {why};
        }
        if (::renameat(folder.fd, temporary.constData(), folder.fd, name.constData()) != 0) {
            const int why = errno;
            ::unlinkat(folder.fd, temporary.constData(), 0);
            return {why};
        }
        // The new name is made durable too; a folder that cannot be synced (some file systems
        // refuse) still holds the complete new file, so this is not a failure of the write.
        ::fsync(folder.fd);
        return {};
    } catch (...) {
        return {ENOMEM};
    }
}

QString reason(int code)
{
    switch (code) {
    case 0:
        return {};
    case ENOSPC:
    case EDQUOT:
        return Texts::Launcher::diskFull;
    case EACCES:
    case EPERM:
        return Texts::Launcher::noPermission;
    case EROFS:
        return Texts::Launcher::readOnly;
    case EIO:
        return Texts::Launcher::ioError;
    case ELOOP:
        return Texts::Launcher::isLink;
    case EISDIR:
        return Texts::Launcher::isFolder;
    case EINVAL:
        return Texts::Launcher::notPlain;
    case ENOENT:
        return Texts::Launcher::noParent;
    case ENOTDIR:
        return Texts::Launcher::notFolderOnPath;
    case ENAMETOOLONG:
        return Texts::Launcher::nameTooLong;
    case EFBIG:
        return Texts::Launcher::tooLarge;
    case EMFILE:
    case ENFILE:
        return Texts::Launcher::tooManyOpen;
    case ENOMEM:
        return Texts::Launcher::noMemory;
    default:
        break;
    }
    const char *name = ::strerrorname_np(code);
    return Texts::Launcher::cannotWrite +
           (name ? QString::fromLatin1(name) : QString::number(code)) +
           Texts::Launcher::cannotWriteEnd;
}

QString unsaved(int code, const QString &what)
{
    return reason(code) + Texts::Launcher::unsavedJoin + what + Texts::Launcher::unsavedEnd;
}

void fail(int code)
{
    throw Issue{reason(code) + QStringLiteral("。")};
}

Written folders(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    QString prefix;
    for (const QString &part : parts) {
        prefix += u'/' + part;
        const QByteArray native = QFile::encodeName(prefix);
        struct stat info;
        if (::stat(native.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return {ENOTDIR};
            continue;
        }
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return {errno};
    }
    return {};
}

void makePath(const QString &path)
{
    if (const Written made = folders(path); !made) fail(made.code);
}

void replace(const QString &path, const QByteArray &bytes, const QString &what, mode_t mode)
{
    if (const Written written = put(path, bytes, Link::Refuse, mode); !written)
        throw Issue{unsaved(written.code, what)};
}

} // namespace Launcher::Files
