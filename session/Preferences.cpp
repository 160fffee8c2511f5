// The user's preferences file (see Preferences.h).
//
// Format: one JSON object. "profilesToClear" is a list of profile ids (24 lower-case hex
// characters). "notifications" is false when the user turned the account alerts off (absent: on).
// "forecastTold" maps a profile id to the period, {"ends", "total"}, whose early end of the credit
// was told.
// "recentFolders" maps a profile id to the paths of its last terminal launches, the most recent
// first (see Recent.h).
// "keepSignedIn" is the switch "保持登录" (absent: never used, or nothing left to delete).
// Members this version does not know are written back unchanged; a file that is not a JSON
// object is read as empty and never overwritten.
#include "session/Preferences.h"
#include "session/Texts.h"

#include "launcher/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cerrno>

namespace {

const QString pendingKey = QStringLiteral("profilesToClear");
const QString alertsKey = QStringLiteral("notifications");
const QString toldKey = QStringLiteral("forecastTold");
const QString recentKey = QStringLiteral("recentFolders");
const QString keepKey = QStringLiteral("keepSignedIn");

// The changes of this run that are not in their file yet: members set and members removed.
struct Changes
{
    QJsonObject set;
    QStringList removed;

    void onto(QJsonObject &values) const
    {
        for (auto member = set.begin(); member != set.end(); ++member)
            values.insert(member.key(), member.value());
        for (const QString &key : removed)
            values.remove(key);
    }
};

// By file, shared by every Preferences of that file: a write by one carries them all.
QHash<QString, Changes> &held()
{
    static QHash<QString, Changes> changes;
    return changes;
}

} // namespace

bool Preferences::profileId(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{24}$"));
    return shape.match(text).hasMatch();
}

QString Preferences::file()
{
    // The XDG rule: a relative XDG_CONFIG_HOME is invalid and ignored.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/Lumora/preferences.json"));
}

Preferences::Preferences(QString path) : path(std::move(path)) {}

std::optional<QJsonObject> Preferences::stored(int &code) const
{
    if (!QFileInfo(path).exists()) return QJsonObject();
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        code = errno ? errno : EIO;
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(in.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        code = notObject;
        return std::nullopt;
    }
    return document.object();
}

QJsonObject Preferences::read() const
{
    int code = 0;
    QJsonObject values = stored(code).value_or(QJsonObject());
    held().value(path).onto(values);
    return values;
}

bool Preferences::unwritten() const
{
    return held().contains(path);
}

Launcher::Files::Written Preferences::change(const QString &key, const QJsonValue &value)
{
    Changes &changes = held()[path];
    if (value.isUndefined()) {
        changes.set.remove(key);
        if (!changes.removed.contains(key)) changes.removed.append(key);
    } else {
        changes.set.insert(key, value);
        changes.removed.removeAll(key);
    }

    // A file that is there but does not read as our object (a typo in a hand edit, a file of
    // another program) is left for the user to mend; the change holds in memory meanwhile.
    int code = 0;
    const std::optional<QJsonObject> file = stored(code);
    if (!file) return {code};
    QJsonObject values = *file;
    changes.onto(values);

    if (const auto made = Launcher::Files::folders(QFileInfo(path).absolutePath()); !made)
        return made;
    const auto written =
        Launcher::Files::put(path, QJsonDocument(values).toJson(QJsonDocument::Indented),
                             Launcher::Files::Link::Refuse, 0600);
    if (written) held().remove(path);
    return written;
}

QString Preferences::notice(Launcher::Files::Written written)
{
    if (written) return {};
    if (written.code == notObject) return Texts::Session::preferencesMalformed;
    return Launcher::Files::unsaved(written.code, name);
}

QStringList Preferences::pending() const
{
    QStringList ids;
    for (const QJsonValue value : read().value(pendingKey).toArray()) {
        const QString id = value.toString();
        if (profileId(id) && !ids.contains(id)) ids.append(id);
    }
    return ids;
}

Launcher::Files::Written Preferences::setPending(const QStringList &ids)
{
    QStringList kept;
    for (const QString &id : ids) {
        if (profileId(id) && !kept.contains(id)) kept.append(id);
    }
    if (kept == pending() && !unwritten()) return {};
    if (kept.isEmpty()) return change(pendingKey, QJsonValue::Undefined);
    return change(pendingKey, QJsonArray::fromStringList(kept));
}

bool Preferences::alerts() const
{
    return read().value(alertsKey).toBool(true);
}

Launcher::Files::Written Preferences::setAlerts(bool on)
{
    if (alerts() == on && !unwritten()) return {};
    // The default is not written: a file holds only what the user changed.
    return change(alertsKey, on ? QJsonValue(QJsonValue::Undefined) : QJsonValue(false));
}

std::optional<std::pair<qint64, qint64>> Preferences::forewarned(const QString &id) const
{
    const QJsonValue period = read().value(toldKey).toObject().value(id);
    if (!profileId(id) || !period.isObject()) return std::nullopt;
    const QJsonObject members = period.toObject();
    return std::pair{members.value(QStringLiteral("ends")).toInteger(),
                     members.value(QStringLiteral("total")).toInteger()};
}

Launcher::Files::Written Preferences::setForewarned(const QString &id, qint64 ends, qint64 total)
{
    if (!profileId(id)) return {EINVAL};
    if (forewarned(id) == std::pair{ends, total} && !unwritten()) return {};
    QJsonObject told = read().value(toldKey).toObject();
    told.insert(id, QJsonObject{{QStringLiteral("ends"), ends}, {QStringLiteral("total"), total}});
    return change(toldKey, told);
}

QJsonObject Preferences::recent() const
{
    return read().value(recentKey).toObject();
}

Launcher::Files::Written Preferences::setRecent(const QJsonObject &folders)
{
    if (folders == recent() && !unwritten()) return {};
    if (folders.isEmpty()) return change(recentKey, QJsonValue::Undefined);
    return change(recentKey, folders);
}

std::optional<bool> Preferences::keep() const
{
    const QJsonValue value = read().value(keepKey);
    if (!value.isBool()) return std::nullopt;
    return value.toBool();
}

Launcher::Files::Written Preferences::setKeep(std::optional<bool> on)
{
    if (keep() == on && !unwritten()) return {};
    return change(keepKey, on ? QJsonValue(*on) : QJsonValue(QJsonValue::Undefined));
}
