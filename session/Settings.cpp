// Reader of the settings files (see Settings.h).
//
// Format: UTF-8 text, one `name=value` per line; blank lines and lines starting with "#" are
// ignored; spaces around name and value are dropped. Anything else is an error rather than a
// guess, and so is a setting given twice.
#include "session/Settings.h"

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
    fail(QStringLiteral("找不到设置文件（依次查找了 %1）。").arg(paths.join(QStringLiteral("、"))));
}

QString relayEndpoint(const QString &path)
{
    QFile in(path);
    if (!in.exists()) fail(QStringLiteral("设置文件 %1 不存在。").arg(path));
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取设置文件 %1（%2）。").arg(path, in.errorString()));
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        fail(QStringLiteral("无法读取设置文件 %1（%2）。").arg(path, in.errorString()));

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError()) fail(QStringLiteral("设置文件 %1 不是 UTF-8 文本。").arg(path));

    std::optional<QString> value;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            fail(QStringLiteral("设置文件 %1 第 %2 行不是“名称=值”的形式。").arg(path).arg(i + 1));
        if (line.first(equals).trimmed() != key) continue;
        if (value) fail(QStringLiteral("在设置文件 %1 中出现了不止一次。").arg(path));
        value = line.sliced(equals + 1).trimmed();
    }

    if (!value) fail(QStringLiteral("设置文件 %1 中没有这一项。").arg(path));
    if (value->isEmpty()) fail(QStringLiteral("设置文件 %1 中的值为空。").arg(path));
    const QString refusal = Gateway::refusal(*value);
    // The reason only: a refused value may carry a user name and password, which stay off stderr.
    if (!refusal.isEmpty()) fail(QStringLiteral("设置文件 %1：%2").arg(path, refusal));
    return *value;
}

} // namespace Settings
