// Codex discovery through the desktop entry, the process table and the known tool locations;
// the profile folder under the XDG data folder; shell quoting for the terminal script.
#include "launcher/Discovery.h"

#include "launcher/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>

#include <climits>
#include <functional>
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
    QStringList folders;
    if (const QString home = dataHome(); !home.isEmpty()) folders += home;
    folders += dataDirs();
    for (const QString &dir : folders) {
        const QString file = dir + QStringLiteral("/applications/") + desktopId;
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

namespace {

// One process of this machine, read from /proc as far as this user may read it.
struct Process
{
    QString dir; // its /proc folder

    QString exe() const
    {
        char target[PATH_MAX];
        const QByteArray link = QFile::encodeName(dir + QStringLiteral("/exe"));
        const ssize_t size = ::readlink(link.constData(), target, sizeof target);
        if (size <= 0) return {}; // gone, a kernel thread, or another user's process
        QString path = QFile::decodeName(QByteArray(target, size));
        // An instance whose executable was replaced since it started still runs.
        static const QRegularExpression deleted(QStringLiteral(" \\(deleted\\)$"));
        return path.remove(deleted);
    }
    QList<QByteArray> fields(const QString &name) const
    {
        QFile file(dir + u'/' + name);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll().split('\0');
    }
    // Whether it runs `script` through an interpreter: the kernel starts a "#!" file as the
    // interpreter (with at most one option) followed by the script's path.
    bool runsScript(const QString &script) const
    {
        const QList<QByteArray> args = fields(QStringLiteral("cmdline"));
        for (qsizetype i = 1; i < std::min<qsizetype>(args.size(), 3); ++i) {
            const QString arg = QFile::decodeName(args.at(i));
            if (arg.startsWith(u'/') && QFileInfo(arg).canonicalFilePath() == script) return true;
        }
        return false;
    }
};

// Whether some process of this machine satisfies `test`.
bool anyProcess(const std::function<bool(const Process &)> &test)
{
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        pid.toLongLong(&number);
        if (number && test(Process{proc.filePath(pid)})) return true;
    }
    return false;
}

QString canonical(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

// Folders that hold the programs of many applications, where a program's neighbours say nothing
// about it: the system's and the user's program folders, every folder on PATH, and the folders
// that only hold other folders of applications.
bool shared(const QString &folder)
{
    const QString home = QDir::homePath();
    QStringList common = QStringLiteral("/:/bin:/sbin:/usr:/usr/bin:/usr/sbin:/usr/games:/usr/lib:"
                                        "/usr/lib64:/usr/libexec:/usr/local:/usr/local/bin:"
                                        "/usr/local/sbin:/usr/local/games:/usr/local/lib:/lib:"
                                        "/lib64:/opt:/snap/bin:/var/lib/flatpak/exports/bin:/tmp")
                             .split(u':');
    if (!home.isEmpty()) {
        common += home;
        for (const char *dir : {"/bin", "/.local/bin", "/Applications", "/Downloads", "/Desktop"})
            common += home + QString::fromLatin1(dir);
    }
    if (const QString data = dataHome(); !data.isEmpty())
        common += data + QStringLiteral("/flatpak/exports/bin");
    common += QFile::decodeName(qgetenv("PATH")).split(u':', Qt::SkipEmptyParts);
    for (const QString &candidate : common)
        if (QDir::isAbsolutePath(candidate) && canonical(candidate) == folder) return true;
    return false;
}

// The words of a command line after its options, each option taken as one word (the programs
// below are started by desktop entries with "--name=value" options).
QStringList operands(const QStringList &words)
{
    QStringList out;
    for (const QString &word : words)
        if (!word.startsWith(u'-')) out += word;
    return out;
}

// What a desktop entry runs, as far as it tells which application that is.
struct Identity
{
    enum Kind {
        Folder,   // a program with a folder of its own: anything running from that folder
        Program,  // a program among others: that program itself
        Flatpak,  // `flatpak run <app id>`: that app's instances as `flatpak ps` lists them
        Snap,     // a snap's command: processes of that snap
        AppImage, // an AppImage: the image itself and the processes it starts
    } kind;
    QString key;  // the folder, the program, the app id, the snap name, the image
    QString tool; // the program itself, the flatpak command
};

Identity identify(const Application &app)
{
    QString program = app.program;
    QStringList args = app.args;
    // `env NAME=value ... program`: the program is what counts.
    while (QFileInfo(canonical(program)).fileName() == QStringLiteral("env")) {
        qsizetype i = 0;
        while (i < args.size() && (args.at(i).startsWith(u'-') || args.at(i).contains(u'=')))
            ++i;
        if (i == args.size()) break;
        QString next = args.at(i);
        if (!next.contains(u'/')) next = QStandardPaths::findExecutable(next);
        if (next.isEmpty()) break;
        program = QDir::cleanPath(next);
        args = args.mid(i + 1);
    }
    const QString real = canonical(program);
    const QString name = QFileInfo(real).fileName();

    const QString snaps = places().root + QStringLiteral("/snap/bin/");
    if (program.startsWith(snaps))
        return {Identity::Snap, QFileInfo(program).fileName().section(u'.', 0, 0), real};
    const QStringList words = operands(args);
    if (name == QStringLiteral("snap") && words.size() > 1 && words.first() == u"run")
        return {Identity::Snap, words.at(1).section(u'.', 0, 0), real};
    if (name == QStringLiteral("flatpak") && !words.isEmpty() && words.first() == u"run") {
        // The app's ref (an id, perhaps with "/arch/branch"); an id has dots, which tells it
        // from the value of an option given as a word of its own.
        for (const QString &word : words.mid(1)) {
            const QString id = word.section(u'/', 0, 0);
            if (id.contains(u'.') && !word.startsWith(u'@')) return {Identity::Flatpak, id, real};
        }
    }
    if (real.endsWith(QStringLiteral(".appimage"), Qt::CaseInsensitive))
        return {Identity::AppImage, real, real};
    QFile image(real);
    if (image.open(QIODevice::ReadOnly)) {
        // The AppImage magic: "AI" and the image type after the ELF identification.
        const QByteArray head = image.read(11);
        if (head.startsWith("\177ELF") && head.mid(8, 2) == "AI")
            return {Identity::AppImage, real, real};
    }
    const QString folder = QFileInfo(real).absolutePath();
    if (shared(folder)) return {Identity::Program, real, real};
    return {Identity::Folder, folder, real};
}

// The application ids of the running Flatpak instances, from `flatpak ps`, which prints one
// line per instance with tab-separated columns and no header when it writes to a pipe.
bool flatpakRuns(const QString &flatpak, const QString &id)
{
    QProcess ps;
    ps.setStandardInputFile(QProcess::nullDevice());
    ps.setStandardErrorFile(QProcess::nullDevice());
    ps.start(flatpak, {QStringLiteral("ps"), QStringLiteral("--columns=application")},
             QIODevice::ReadOnly);
    if (!ps.waitForFinished(5000)) {
        ps.kill();
        ps.waitForFinished();
        return false;
    }
    if (ps.exitStatus() != QProcess::NormalExit || ps.exitCode() != 0) return false;
    for (const QByteArray &line : ps.readAllStandardOutput().split('\n'))
        if (QString::fromUtf8(line.split('\t').first()).trimmed() == id) return true;
    return false;
}

} // namespace

bool running()
{
    const auto app = application();
    if (!app) return false;
    const Identity what = identify(*app);
    switch (what.kind) {
    case Identity::Folder: {
        const QString inside = what.key + u'/';
        return anyProcess([&](const Process &process) {
            return process.exe().startsWith(inside) || process.runsScript(what.tool);
        });
    }
    case Identity::Program:
        return anyProcess([&](const Process &process) {
            return process.exe() == what.tool || process.runsScript(what.tool);
        });
    case Identity::Flatpak:
        return flatpakRuns(what.tool, what.key);
    case Identity::Snap: {
        // A snap's programs lie below /snap/<name>/; snapd puts each of its processes in a
        // control group named "snap.<name>.<app>…", which also covers those that run a program
        // of the snap's base.
        const QString inside = places().root + QStringLiteral("/snap/") + what.key + u'/';
        const QByteArray group = "/snap." + what.key.toUtf8() + '.';
        return anyProcess([&](const Process &process) {
            if (process.exe().startsWith(inside)) return true;
            QFile cgroup(process.dir + QStringLiteral("/cgroup"));
            return cgroup.open(QIODevice::ReadOnly) && cgroup.readAll().contains(group);
        });
    }
    case Identity::AppImage: {
        // The image runs as itself and starts the application from its mounted contents with
        // APPIMAGE naming the image.
        const QByteArray named = "APPIMAGE=" + QFile::encodeName(what.key);
        return anyProcess([&](const Process &process) {
            return process.exe() == what.key ||
                   process.fields(QStringLiteral("environ")).contains(named);
        });
    }
    }
    return false;
}

std::optional<QString> cliPath()
{
    const Places &at = places();
    const QString home = at.home.isEmpty() ? QDir::homePath() : at.home;
    QStringList candidates;
    // An Electron application keeps its own files in "resources" beside its program.
    if (const auto where = desktop())
        candidates += *where + QStringLiteral("/resources/codex-cli/bin/codex");
    candidates += at.root + QStringLiteral("/usr/local/bin/codex");
    candidates += at.root + QStringLiteral("/usr/bin/codex");
    candidates += home + QStringLiteral("/.local/bin/codex");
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

QString folderPath(const QString &profile)
{
    const QString data = dataHome();
    return data.isEmpty() ? QString() : data + QStringLiteral("/Ferrow/Profiles/") + profile;
}

QString folder(const QString &profile)
{
    QString path = folderPath(profile);
    if (path.isEmpty()) Files::fail(ENOENT);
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
