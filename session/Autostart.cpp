// The autostart entry (see Autostart.h).
#include "session/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

namespace {

// `text` as one argument of an Exec line: quoted where it holds a reserved character, with the
// quoting's own characters escaped; a percent sign is doubled in every case (field codes).
QString execArgument(QString text)
{
    text.replace(u'%', QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = text.isEmpty();
    for (QChar c : std::as_const(text))
        quote = quote || reserved.contains(c);
    if (!quote) return text;
    QString quoted;
    for (QChar c : std::as_const(text)) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    // The desktop entry's string escaping comes on top of the Exec quoting: a backslash is
    // written twice.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return u'"' + quoted + u'"';
}

} // namespace

namespace Autostart {

QString file()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/autostart/") + id + QStringLiteral(".desktop"));
}

bool enabled(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return false;
    bool entry = false; // inside the [Desktop Entry] group
    bool seen = false;
    bool on = true;
    while (!in.atEnd()) {
        const QString line = QString::fromUtf8(in.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            entry = line == QLatin1String("[Desktop Entry]");
            seen = seen || entry;
            continue;
        }
        if (!entry) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Hidden") && value == QLatin1String("true")) on = false;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            on = false;
    }
    return seen && on;
}

Launcher::Files::Written set(bool on, const QString &program, const QString &path)
{
    if (!on) {
        const QByteArray native = QFile::encodeName(path);
        if (::unlink(native.constData()) != 0 && errno != ENOENT) return {errno};
        return {};
    }
    if (const auto made = Launcher::Files::folders(QFileInfo(path).absolutePath()); !made)
        return made;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Lumora\n"
                                        "Comment=Start Lumora in the tray at login\n"
                                        "Comment[zh_CN]=登录时在托盘中启动 Lumora\n"
                                        "Exec=") +
                         execArgument(program) +
                         QStringLiteral(" --background\n"
                                        "Icon=") +
                         id +
                         QStringLiteral("\n"
                                        "Terminal=false\n"
                                        "NoDisplay=true\n"
                                        "X-GNOME-Autostart-enabled=true\n");
    // A desktop entry holds nothing private: the usual mode, or the one the user gave it.
    return Launcher::Files::put(path, text.toUtf8(), Launcher::Files::Link::Refuse, std::nullopt);
}

QString notice(Launcher::Files::Written written)
{
    if (written) return {};
    return Launcher::Files::unsaved(written.code, name);
}

} // namespace Autostart
