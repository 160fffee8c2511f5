// Reader of the settings files (see Settings.h).
//
// Format: UTF-8 text, one `name=value` per line; blank lines and lines starting with "#" are
// ignored; spaces around name and value are dropped. Anything else is an error rather than a
// guess, and so is a setting given twice.
#include "session/Settings.h"
#include "session/Texts.h"

#include "service/Gateway.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

namespace {

const QString key = QStringLiteral("RelayEndpoint");

[[noreturn]] void fail(const QString &why)
{
    throw Settings::Error{key + QStringLiteral("：") + why};
}

} // namespace

namespace Settings {

QStringList files()
{
    const QString name = QStringLiteral("/Lumora/lumora.conf");
    QStringList found;
    // Relative folders in these variables are to be ignored, as the base directory rule says.
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(home)) home = QDir::homePath() + QStringLiteral("/.config");
    found << QDir::cleanPath(home + name);
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/etc/xdg");
    for (const QString &dir : dirs.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir)) found << QDir::cleanPath(dir + name);
    found << QStringLiteral("/etc/lumora/lumora.conf");
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();
    found << QDir::cleanPath(self + QStringLiteral("/../share/lumora/lumora.conf"));
    return found;
}

QString relayEndpoint()
{
    return relayEndpoint(files());
}

QString relayEndpoint(const QStringList &paths)
{
    for (const QString &path : paths)
        if (QFileInfo::exists(path)) return relayEndpoint(path);
    fail(Texts::Session::settingsMissing.arg(paths.join(Texts::Session::settingsSeparator)));
}

QString relayEndpoint(const QString &path)
{
    QFile in(path);
    if (!in.exists()) fail(Texts::Session::settingsAbsent.arg(path));
    if (!in.open(QIODevice::ReadOnly))
        fail(Texts::Session::settingsUnreadable.arg(path, in.errorString()));
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        fail(Texts::Session::settingsUnreadable.arg(path, in.errorString()));

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError()) fail(Texts::Session::settingsNotUtf8.arg(path));

    std::optional<QString> value;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) fail(Texts::Session::settingsLine.arg(path).arg(i + 1));
        if (line.first(equals).trimmed() != key) continue;
        if (value) fail(Texts::Session::settingsTwice.arg(path));
        value = line.sliced(equals + 1).trimmed();
    }

    if (!value) fail(Texts::Session::settingsNoKey.arg(path));
    if (value->isEmpty()) fail(Texts::Session::settingsEmpty.arg(path));
    const QString refusal = Gateway::refusal(*value);
    // The reason only: a refused value may carry a user name and password, which stay off stderr.
    if (!refusal.isEmpty()) fail(Texts::Session::settingsRefused.arg(path, refusal));
    return *value;
}

} // namespace Settings
