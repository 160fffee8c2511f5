// The account's ledger (see Ledger.h).
//
// Format: UTF-8 text, one JSON object a line. The first line names the file:
//   {"ledger":1,"profile":"<profile id>"}
// and every further line is one entry, oldest first:
//   {"kind":"<text>","model":"<text>","ts":<seconds>,"delta":<ten-thousandths>}
// The whole file is replaced atomically on every change (the bound drops old entries then too),
// so a reader sees the old ledger or the new one, never a torn line.
#include "session/Ledger.h"

#include "launcher/Files.h"
#include "service/Issue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <optional>

namespace {

constexpr int version = 1;
const QString ledgerKey = QStringLiteral("ledger");
const QString profileKey = QStringLiteral("profile");

// The ledger holds the same few kinds and model names thousands of times; one copy each.
QString shared(const QString &text)
{
    static QSet<QString> words;
    const auto at = words.constFind(text);
    if (at != words.constEnd()) return *at;
    words.insert(text);
    return text;
}

API::Entry sharedEntry(const API::Entry &e)
{
    return {shared(e.kind), shared(e.model), e.ts, e.delta};
}

// An integer member stored as a JSON number; JSON numbers are doubles, exact up to 2^53, which
// holds every time and balance the relay sends.
std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    const qint64 i = value.toInteger();
    if (double(i) != d) return std::nullopt;
    return i;
}

} // namespace

QString Ledger::folder()
{
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    QString base = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
    if (!QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Ferrow/Ledger"));
}

Ledger::Ledger(QString folder) : dir(std::move(folder)) {}

QString Ledger::path() const
{
    return dir + u'/' + id;
}

void Ledger::open(const QString &profile)
{
    if (profile == id) return;
    id = profile;
    kept.clear();
    ++turns;
    stuck = false;
    if (id.isEmpty()) return;

    QFile in(path());
    if (!in.exists()) return; // a new account: the file comes with its first entries
    if (in.open(QIODevice::ReadOnly)) {
        if (auto entries = read(id, in.readAll())) {
            kept = std::move(*entries);
            return;
        }
        in.close();
    }
    // Not trusted and not lost: it keeps its bytes under another name, and a fresh ledger
    // takes its place.
    if (!QFile::rename(path(), aside(path()))) {
        stuck = true;
        return;
    }
    save();
}

QString Ledger::aside(const QString &path)
{
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString name = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = path + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
    return name;
}

qsizetype Ledger::overlap(const std::vector<API::Entry> &kept,
                          const std::vector<API::Entry> &latest)
{
    const qsizetype most = qsizetype(std::min(kept.size(), latest.size()));
    for (qsizetype k = most; k > 0; --k) {
        if (std::equal(kept.end() - k, kept.end(), latest.begin())) return k;
    }
    return 0;
}

int Ledger::take(const QList<API::Entry> &latest, qint64 now)
{
    if (id.isEmpty()) return 0;
    const qint64 oldest = now - keptDays * 86400;
    auto old = [oldest](const API::Entry &e) { return e.ts < oldest; };

    // Both sides lose the same entries to the bound, so an overlap found before still lines up.
    const auto before = kept.size();
    kept.erase(std::remove_if(kept.begin(), kept.end(), old), kept.end());
    bool changed = kept.size() != before;

    std::vector<API::Entry> list;
    list.reserve(latest.size());
    for (auto e = latest.crbegin(); e != latest.crend(); ++e)
        if (!old(*e)) list.push_back(*e);

    const qsizetype known = overlap(kept, list);
    const int added = int(qsizetype(list.size()) - known);
    for (auto e = list.begin() + known; e != list.end(); ++e)
        kept.push_back(sharedEntry(*e));
    changed = changed || added > 0;
    if (!changed) return 0;
    ++turns;
    save();
    return added;
}

int Ledger::save()
{
    if (stuck || id.isEmpty()) return 0;
    // The entries stay in memory; the next change (or the owner's retry) writes them again.
    int code = Launcher::Files::folders(dir).code;
    if (code == 0) code = Launcher::Files::put(path(), write(id, kept)).code;
    if (written) written(code);
    return code;
}

QByteArray Ledger::write(const QString &profile, const std::vector<API::Entry> &entries)
{
    QByteArray bytes = QJsonDocument(QJsonObject{{ledgerKey, version}, {profileKey, profile}})
                           .toJson(QJsonDocument::Compact);
    bytes += '\n';
    bytes.reserve(bytes.size() + qsizetype(entries.size()) * 80);
    for (const API::Entry &e : entries) {
        bytes += QJsonDocument(QJsonObject{{QStringLiteral("kind"), e.kind},
                                           {QStringLiteral("model"), e.model},
                                           {QStringLiteral("ts"), e.ts},
                                           {QStringLiteral("delta"), e.delta}})
                     .toJson(QJsonDocument::Compact);
        bytes += '\n';
    }
    return bytes;
}

std::optional<std::vector<API::Entry>> Ledger::read(const QString &profile, const QByteArray &bytes)
{
    if (!bytes.endsWith('\n')) return std::nullopt;
    std::vector<API::Entry> entries;
    qsizetype start = 0;
    bool head = true;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        QJsonParseError error;
        const QJsonDocument line = QJsonDocument::fromJson(
            QByteArray::fromRawData(bytes.constData() + start, end - start), &error);
        start = end + 1;
        if (error.error != QJsonParseError::NoError || !line.isObject()) return std::nullopt;
        const QJsonObject o = line.object();
        if (head) {
            if (o.size() != 2 || integer(o.value(ledgerKey)) != version ||
                o.value(profileKey).toString() != profile)
                return std::nullopt;
            head = false;
            continue;
        }
        const QJsonValue kind = o.value(QStringLiteral("kind"));
        const QJsonValue model = o.value(QStringLiteral("model"));
        const auto ts = integer(o.value(QStringLiteral("ts")));
        const auto delta = integer(o.value(QStringLiteral("delta")));
        if (o.size() != 4 || !kind.isString() || !model.isString() || !ts || !delta)
            return std::nullopt;
        entries.push_back(sharedEntry({kind.toString(), model.toString(), *ts, *delta}));
    }
    if (head) return std::nullopt;
    return entries;
}
