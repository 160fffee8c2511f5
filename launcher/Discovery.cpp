// Codex discovery through the desktop entry, the process table and the known tool locations;
// the profile folder under the XDG data folder; shell quoting for the terminal script.
#include "Discovery.h"

#include "Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace Launcher {

Places &places()
{
    static Places current;
    return current;
}

QString Application::location() const
{
    // Where the program really lies, as the process table names running executables.
    return QFileInfo(QFileInfo(program).canonicalFilePath()).absolutePath();
}

namespace {

// The general escapes of a desktop entry string value: \s \n \t \r \\.
QString unescaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        case '\\':
            out += u'\\';
            break;
        default:
            out += c;
            out += next;
            break; // unknown escapes stay as written
        }
    }
    return out;
}

// The XDG base folders: a relative value in either variable is not a place and is ignored.
QString dataHome()
{
    const QString set = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (QDir::isAbsolutePath(set)) return QDir::cleanPath(set);
    const QString home = QDir::homePath();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.local/share");
}

QStringList dataDirs()
{
    QString set = QFile::decodeName(qgetenv("XDG_DATA_DIRS"));
    if (set.isEmpty()) set = QStringLiteral("/usr/local/share/:/usr/share/");
    QStringList dirs;
    for (const QString &dir : set.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir)) dirs += QDir::cleanPath(dir);
    return dirs;
}

struct EntryFile
{
    QString exec;
    QString path;
    bool hidden = false;
};

// The keys of the [Desktop Entry] group that matter here; nothing when the file is unreadable.
std::optional<EntryFile> readEntry(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(in.readAll());
    EntryFile entry;
    bool inMain = false;
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            inMain = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inMain) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QStringLiteral("Exec"))
            entry.exec = unescaped(value);
        else if (key == QStringLiteral("Path"))
            entry.path = unescaped(value);
        else if (key == QStringLiteral("Hidden"))
            entry.hidden = value == QStringLiteral("true");
    }
    return entry;
}

} // namespace

std::optional<QStringList> execWords(const QString &exec)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size() &&
                       QStringView(u"\"`$\\").contains(exec.at(i + 1))) {
                word += exec.at(++i);
            } else {
                word += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord) words += word;
            word.clear();
            inWord = false;
        } else if (c == u'"') {
            quoted = true;
            inWord = true;
        } else if (c == u'%') {
            // A field code stands for files, URLs, the icon or the entry's name: none apply
            // to a plain start, so it expands to nothing; "%%" is a percent sign.
            if (i + 1 < exec.size() && exec.at(i + 1) == u'%') {
                word += u'%';
                inWord = true;
            }
            ++i;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inWord) words += word; // an explicit "" stays an empty argument
    return words;
}

std::optional<Application> application()
{
    const QString name = bundleID + QStringLiteral(".desktop");
    QStringList folders;
    if (const QString home = dataHome(); !home.isEmpty()) folders += home;
    folders += dataDirs();
    for (const QString &dir : folders) {
        const QString file = dir + QStringLiteral("/applications/") + name;
        if (!QFileInfo(file).isFile()) continue;
        // The first entry found hides the others, also when it is unusable.
        const auto entry = readEntry(file);
        if (!entry || entry->hidden) return std::nullopt;
        const auto words = execWords(entry->exec);
        if (!words || words->isEmpty() || words->first().isEmpty()) return std::nullopt;
        QString program = words->first();
        if (!program.contains(u'/')) program = QStandardPaths::findExecutable(program);
        if (!QFileInfo(program).isAbsolute()) return std::nullopt;
        if (!QFileInfo::exists(program)) return std::nullopt;
        return Application{QDir::cleanPath(program), words->mid(1), entry->path};
    }
    return std::nullopt;
}

std::optional<QString> desktop()
{
    if (const auto app = application()) return app->location();
    return std::nullopt;
}

bool running()
{
    const auto where = desktop();
    if (!where) return false;
    const QString inside = *where == QStringLiteral("/") ? *where : *where + u'/';
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        pid.toLongLong(&number);
        if (!number) continue;
        char target[PATH_MAX];
        const QByteArray link = QFile::encodeName(proc.filePath(pid + QStringLiteral("/exe")));
        const ssize_t size = ::readlink(link.constData(), target, sizeof target);
        if (size <= 0) continue; // gone, a kernel thread, or another user's process
        QString exe = QFile::decodeName(QByteArray(target, size));
        // An instance whose executable was replaced since it started still runs.
        static const QRegularExpression deleted(QStringLiteral(" \\(deleted\\)$"));
        exe.remove(deleted);
        if (exe.startsWith(inside)) return true;
    }
    return false;
}

std::optional<QString> cliPath()
{
    const Places &at = places();
    const QString home = at.home.isEmpty() ? QDir::homePath() : at.home;
    QStringList candidates;
    if (const auto where = desktop())
        candidates += *where + QStringLiteral("/Contents/Resources/codex-cli/bin/codex");
    candidates += at.root + QStringLiteral(
                                "/Applications/ChatGPT.app/Contents/Resources/codex-cli/bin/codex");
    candidates +=
        at.root + QStringLiteral("/Applications/Codex.app/Contents/Resources/codex-cli/bin/codex");
    candidates += at.root + QStringLiteral("/opt/homebrew/bin/codex");
    candidates += at.root + QStringLiteral("/usr/local/bin/codex");
    candidates += home + QStringLiteral("/.npm-global/bin/codex");
    for (const QString &candidate : candidates) {
        const QByteArray native = QFile::encodeName(candidate);
        struct stat info;
        if (::stat(native.constData(), &info) == 0 && !S_ISDIR(info.st_mode) &&
            ::access(native.constData(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

QString folder(const QString &profile)
{
    const QString data = dataHome();
    if (data.isEmpty()) Files::fail(ENOENT);
    const QString path = data + QStringLiteral("/Ferrow/Profiles/") + profile;
    Files::makePath(path);
    return path;
}

QString quoted(const QString &text)
{
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + inner + u'\'';
}

QString self()
{
    if (!places().program.isEmpty()) return places().program;
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}

} // namespace Launcher
