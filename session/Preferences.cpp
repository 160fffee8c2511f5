// The user's preferences file (see Preferences.h).
//
// Format: one JSON object. "profilesToClear" is a list of profile ids (24 lower-case hex
// characters). "notifications" is false when the user turned the account alerts off (absent: on).
// Members this version does not know are written back unchanged; a file that is not
// a JSON object counts as empty.
#include "session/Preferences.h"

#include "launcher/Files.h"
#include "service/Issue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString pendingKey = QStringLiteral("profilesToClear");
const QString alertsKey = QStringLiteral("notifications");

bool profileId(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{24}$"));
    return shape.match(text).hasMatch();
}

} // namespace

QString Preferences::file()
{
    // The XDG rule: a relative XDG_CONFIG_HOME is invalid and ignored.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/Lumora/preferences.json"));
}

Preferences::Preferences(QString path) : path(std::move(path)) {}

QJsonObject Preferences::read() const
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(in.readAll()).object();
}

bool Preferences::write(const QJsonObject &values) const
{
    try {
        Launcher::Files::makePath(QFileInfo(path).absolutePath());
    } catch (const Issue &) {
        return false;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // Before anything is written, and kept when the file takes the old one's place.
    if (!out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        out.cancelWriting();
        return false;
    }
    const QByteArray bytes = QJsonDocument(values).toJson(QJsonDocument::Indented);
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QStringList Preferences::pending() const
{
    QStringList ids;
    for (const QJsonValue &value : read().value(pendingKey).toArray()) {
        const QString id = value.toString();
        if (profileId(id) && !ids.contains(id)) ids.append(id);
    }
    return ids;
}

bool Preferences::setPending(const QStringList &ids)
{
    QStringList kept;
    for (const QString &id : ids) {
        if (profileId(id) && !kept.contains(id)) kept.append(id);
    }
    if (kept == pending()) return true;

    QJsonObject values = read();
    if (kept.isEmpty())
        values.remove(pendingKey);
    else
        values.insert(pendingKey, QJsonArray::fromStringList(kept));
    return write(values);
}

bool Preferences::alerts() const
{
    return read().value(alertsKey).toBool(true);
}

bool Preferences::setAlerts(bool on)
{
    if (alerts() == on) return true;
    QJsonObject values = read();
    // The default is not written: a file holds only what the user changed.
    if (on)
        values.remove(alertsKey);
    else
        values.insert(alertsKey, false);
    return write(values);
}
