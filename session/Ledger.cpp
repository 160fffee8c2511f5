// The account's ledger (see Ledger.h).
//
// Format: UTF-8 text, one JSON object a line. The first line names the file:
//   {"ledger":1,"profile":"<profile id>"}
// and every further line is one entry, oldest first:
//   {"kind":"<text>","model":"<text>","ts":<seconds>,"delta":<ten-thousandths>}
// A later version may add members to either, or raise the number: such lines are read for what
// this version knows and written back byte for byte. The whole file is replaced atomically on
// every change, so a reader sees the old ledger or the new one, never a torn line.
#include "session/Ledger.h"

#include "launcher/Files.h"
#include "service/Issue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <numeric>
#include <optional>

using API::Entry;

namespace {

constexpr int version = 1;
constexpr qint64 day = 86400;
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

Entry sharedEntry(const Entry &e)
{
    return {shared(e.kind), shared(e.model), e.ts, e.delta};
}

bool earlier(const Entry &a, const Entry &b)
{
    return a.ts < b.ts;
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

// The UTF-8 of `text` for a JSON string: quotes, backslashes and control characters escaped.
void escaped(QByteArray &out, QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
}

// A JSON string. UTF-16 surrogates are written as escapes, so that a text read with one that
// has no partner (JSON allows it) is read back the same and not as a replacement character.
void quoted(QByteArray &out, const QString &text)
{
    out += '"';
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isSurrogate()) continue;
        escaped(out, QStringView(text).mid(run, i - run));
        out += "\\u" + QByteArray::number(text.at(i).unicode(), 16);
        run = i + 1;
    }
    escaped(out, QStringView(text).mid(run));
    out += '"';
}

} // namespace

namespace API {
// For the sets of equal entries that take() counts.
static size_t qHash(const Entry &e, size_t seed = 0)
{
    return qHashMulti(seed, e.kind, e.model, e.ts, e.delta);
}
} // namespace API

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

QString Ledger::takeAside()
{
    return std::exchange(aside, QString());
}

void Ledger::open(const QString &profile, qint64 now)
{
    if (profile == id) return;
    id = profile;
    kept.clear();
    lines.clear();
    head.clear();
    foreign.clear();
    longest = 0;
    ++turns;
    stuck = false;
    if (id.isEmpty()) return;

    QFile in(path());
    if (!in.exists()) return; // a new account: the file comes with its first entries
    if (in.open(QIODevice::ReadOnly)) {
        File file = read(id, in.readAll());
        in.close();
        if (file.ours) {
            kept = std::move(file.entries);
            lines = std::move(file.lines);
            head = std::move(file.head);
            foreign = std::move(file.foreign);
            bool changed = false;
            if (!file.damaged.isEmpty()) {
                // The lines go beside the ledger as they were before the ledger is written
                // without them; where that fails the file is left as it is.
                const auto side = Launcher::Files::put(beside(path(), QStringLiteral("damaged")),
                                                       file.damaged.join('\n') + '\n');
                if (side.code == 0)
                    changed = true;
                else
                    stuck = true;
            }
            const size_t before = kept.size();
            prune(now);
            if (changed || kept.size() != before) save();
            return;
        }
    }
    // Not ours, or not readable at all: it keeps its bytes under another name, and a fresh
    // ledger takes its place.
    const QString name = beside(path(), QStringLiteral("unreadable"));
    if (!QFile::rename(path(), name)) {
        stuck = true;
        return;
    }
    aside = name;
    save();
}

void Ledger::prune(qint64 now)
{
    if (kept.empty()) return;
    const qint64 newest = kept.back().ts;
    // A clock this far behind the newest entry is wrong, not the entries.
    if (now < newest - day) return;
    // A clock far ahead (a year set wrong, or months in a drawer) does not age the ledger
    // beyond its newest entry: only entries the newest one has outlived by the bound go.
    const qint64 oldest = std::min(now, newest) - keptDays * day;
    const auto first = std::lower_bound(kept.begin(), kept.end(), oldest,
                                        [](const Entry &e, qint64 ts) { return e.ts < ts; });
    const auto gone = first - kept.begin();
    kept.erase(kept.begin(), first);
    lines.erase(lines.begin(), lines.begin() + gone);
}

QString Ledger::beside(const QString &path, const QString &what)
{
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + u'.' + what + u'-' + stamp;
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

bool Ledger::take(const QList<Entry> &latest, qint64 now)
{
    steps = 0;
    if (id.isEmpty()) return false;

    // The list oldest first, without what lies beyond the bound. The bound is taken from the
    // newest entry known when the clock is ahead of it, so that a clock set wrong drops nothing.
    qint64 newest = kept.empty() ? now : kept.back().ts;
    for (const Entry &e : latest)
        newest = std::max(newest, e.ts);
    const qint64 oldest = std::min(now, newest) - keptDays * day;
    std::vector<Entry> list;
    list.reserve(size_t(latest.size()));
    for (auto e = latest.crbegin(); e != latest.crend(); ++e)
        if (e->ts >= oldest) list.push_back(*e);
    steps += latest.size();
    // A list that holds fewer entries than one before holds all the relay has back to its
    // oldest second; one as long may have been cut inside that second. What is left of a list
    // that reached beyond the bound holds its oldest second whole.
    const bool whole = latest.size() < longest || list.size() < size_t(latest.size());
    longest = std::max(longest, latest.size());
    if (list.empty()) return false;
    // A relay lists newest first; one that does not is still the truth for its span.
    steps += qint64(list.size());
    if (!std::is_sorted(list.begin(), list.end(), earlier)) {
        std::stable_sort(list.begin(), list.end(), earlier);
        steps += qint64(list.size());
    }

    const qint64 edge = list.front().ts;
    const auto from = std::lower_bound(kept.begin(), kept.end(), edge,
                                       [](const Entry &e, qint64 ts) { return e.ts < ts; });
    const auto above = std::upper_bound(kept.begin(), kept.end(), edge,
                                        [](qint64 ts, const Entry &e) { return ts < e.ts; });
    const auto listAbove = std::upper_bound(list.begin(), list.end(), edge,
                                            [](qint64 ts, const Entry &e) { return ts < e.ts; });

    // What the ledger holds from `edge` on, after this list.
    std::vector<Entry> next;
    next.reserve(size_t(kept.end() - from) + list.size());
    if (whole) {
        next.insert(next.end(), list.begin(), list.end());
    } else {
        // The edge second: the ledger's entries, and those of the list beyond as many equal
        // ones as the ledger has.
        QHash<Entry, int> had;
        for (auto e = from; e != above; ++e)
            ++had[*e];
        next.insert(next.end(), from, above);
        for (auto e = list.begin(); e != listAbove; ++e) {
            auto at = had.find(*e);
            if (at != had.end() && *at > 0)
                --*at;
            else
                next.push_back(*e);
        }
        steps += 2 * qint64(above - from) + qint64(listAbove - list.begin());
        next.insert(next.end(), listAbove, list.end());
    }
    steps += qint64(next.size());

    // Only what differs is replaced: the entries before the first difference and after the
    // last stay as they are (a poll changes one or two entries of thousands).
    const auto old = from;
    const auto [nextHead, oldHead] = std::mismatch(next.begin(), next.end(), old, kept.end());
    steps += qint64(nextHead - next.begin()) + 1;
    if (nextHead == next.end() && oldHead == kept.end()) return false;
    auto nextTail = next.end();
    auto oldTail = kept.end();
    while (nextTail != nextHead && oldTail != oldHead && *(nextTail - 1) == *(oldTail - 1)) {
        --nextTail;
        --oldTail;
        ++steps;
    }
    const size_t first = size_t(oldHead - kept.begin());
    const size_t last = size_t(oldTail - kept.begin());

    // Entries that stay keep the line they were read with.
    QHash<Entry, QList<QByteArray>> own;
    for (size_t i = first; i < last; ++i)
        if (!lines[i].isEmpty()) own[kept[i]].append(lines[i]);
    std::vector<Entry> in;
    std::vector<QByteArray> inLines;
    in.reserve(size_t(nextTail - nextHead));
    inLines.reserve(in.capacity());
    for (auto e = nextHead; e != nextTail; ++e) {
        in.push_back(sharedEntry(*e));
        auto at = own.isEmpty() ? own.end() : own.find(*e);
        inLines.push_back(at != own.end() && !at->isEmpty() ? at->takeFirst() : QByteArray());
    }
    steps += qint64(last - first) + qint64(in.size());
    // Moving what follows counts as well.
    steps += qint64(kept.size() - last);
    kept.erase(kept.begin() + qsizetype(first), kept.begin() + qsizetype(last));
    kept.insert(kept.begin() + qsizetype(first), std::make_move_iterator(in.begin()),
                std::make_move_iterator(in.end()));
    lines.erase(lines.begin() + qsizetype(first), lines.begin() + qsizetype(last));
    lines.insert(lines.begin() + qsizetype(first), std::make_move_iterator(inLines.begin()),
                 std::make_move_iterator(inLines.end()));
    ++turns;
    save();
    return true;
}

int Ledger::save()
{
    if (stuck || id.isEmpty()) return 0;
    // The entries stay in memory; the next change (or the owner's retry) writes them again.
    int code = Launcher::Files::folders(dir).code;
    if (code == 0)
        code = Launcher::Files::put(path(), write(id, {true, head, kept, lines, foreign, {}})).code;
    if (written) written(code);
    return code;
}

QByteArray Ledger::write(const QString &profile, const File &file)
{
    QByteArray bytes = file.head;
    if (bytes.isEmpty()) {
        bytes = "{\"ledger\":" + QByteArray::number(version) + ",\"profile\":";
        quoted(bytes, profile);
        bytes += '}';
    }
    bytes += '\n';
    for (const QByteArray &line : file.foreign)
        bytes += line + '\n';
    bytes.reserve(bytes.size() + qsizetype(file.entries.size()) * 90);
    // The few kinds and models recur on every line, each one text shared by all of them: each
    // is quoted once.
    QHash<const QChar *, QByteArray> texts;
    auto text = [&texts](const QString &t) -> const QByteArray & {
        auto at = texts.find(t.constData());
        if (at == texts.end()) {
            QByteArray q;
            quoted(q, t);
            at = texts.insert(t.constData(), q);
        }
        return *at;
    };
    char number[24];
    auto integer = [&](qint64 value) {
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        bytes.append(number, end - number);
    };
    for (size_t i = 0; i < file.entries.size(); ++i) {
        if (i < file.lines.size() && !file.lines[i].isEmpty()) {
            bytes += file.lines[i];
        } else {
            const Entry &e = file.entries[i];
            bytes += "{\"kind\":";
            bytes += text(e.kind);
            bytes += ",\"model\":";
            bytes += text(e.model);
            bytes += ",\"ts\":";
            integer(e.ts);
            bytes += ",\"delta\":";
            integer(e.delta);
            bytes += '}';
        }
        bytes += '\n';
    }
    return bytes;
}

Ledger::File Ledger::read(const QString &profile, const QByteArray &bytes)
{
    File file;
    qsizetype start = 0;
    bool first = true;
    bool later = false;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) end = bytes.size(); // a last line cut short is read like any other
        const QByteArray line = bytes.mid(start, end - start);
        start = end + 1;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        const QJsonObject o = document.object();
        const bool object = error.error == QJsonParseError::NoError && document.isObject();
        if (first) {
            first = false;
            // A ledger of this profile in this version or a later one; anything else is not ours.
            const auto number = object ? integer(o.value(ledgerKey)) : std::nullopt;
            if (!number || *number < version || !o.value(profileKey).isString() ||
                o.value(profileKey).toString() != profile)
                return {};
            file.ours = true;
            later = *number > version;
            if (later || o.size() != 2) file.head = line;
            continue;
        }
        if (line.isEmpty()) continue;
        const QJsonValue kind = o.value(QStringLiteral("kind"));
        const QJsonValue model = o.value(QStringLiteral("model"));
        const auto ts = integer(o.value(QStringLiteral("ts")));
        const auto delta = integer(o.value(QStringLiteral("delta")));
        if (!object || !kind.isString() || !model.isString() || !ts || !delta) {
            // A later version may write lines of a kind this one does not know: they are its
            // own, not damage.
            (later ? file.foreign : file.damaged).append(line);
            continue;
        }
        file.entries.push_back(sharedEntry({kind.toString(), model.toString(), *ts, *delta}));
        file.lines.push_back(o.size() != 4 ? line : QByteArray());
    }
    if (!std::is_sorted(file.entries.begin(), file.entries.end(), earlier)) {
        // Written by a version that kept the relay's order: put in time order, lines alongside.
        std::vector<size_t> order(file.entries.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return file.entries[a].ts < file.entries[b].ts;
        });
        std::vector<Entry> entries;
        std::vector<QByteArray> lines;
        entries.reserve(order.size());
        lines.reserve(order.size());
        for (const size_t i : order) {
            entries.push_back(std::move(file.entries[i]));
            lines.push_back(std::move(file.lines[i]));
        }
        file.entries = std::move(entries);
        file.lines = std::move(lines);
    }
    return file;
}
