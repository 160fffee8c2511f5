// The profile configuration writer. The merge keeps everything of an old config.toml except the
// lines this program owns (its top-level keys, the dock line of [desktop] and the whole ferrow
// provider), which it writes afresh: head block first, provider block last.
#include "launcher/Config.h"

#include "launcher/Catalog.h"
#include "launcher/Files.h"
#include "launcher/Texts.h"
#include "launcher/Toml.h"
#include "service/API.h"
#include "service/Issue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cerrno>

namespace Launcher {

QString literal(const QString &text)
{
    static const char16_t hex[] = u"0123456789ABCDEF";
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\b':
            out += QStringLiteral("\\b");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\f':
            out += QStringLiteral("\\f");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            // TOML allows no raw control character in a basic string, DEL included; and the
            // merge splits an old file at NEL, LS and PS too, so a value must not hold those raw.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0x85 ||
                c.unicode() == 0x2028 || c.unicode() == 0x2029) {
                out += QStringLiteral("\\u");
                for (int shift = 12; shift >= 0; shift -= 4)
                    out += QChar(hex[(c.unicode() >> shift) & 0xF]);
            } else {
                out += c;
            }
        }
    }
    out += u'"';
    return out;
}

namespace {

const QString dockLine = QStringLiteral("dock-icon-preference = \"codex-system\"");

// The characters at which an old file is split into lines.
bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// White space inside a line: every Unicode white-space character that does not split lines
// (spaces, tabs, vertical tab, form feed, no-break space and the other space separators).
bool isBlank(QChar c)
{
    return c.isSpace() && !isLineBreak(c.unicode());
}

// Trimmed of white space, line breaks kept.
QString trimmedLine(const QString &line)
{
    qsizetype from = 0, to = line.size();
    while (from < to && isBlank(line.at(from)))
        ++from;
    while (to > from && isBlank(line.at(to - 1)))
        --to;
    return line.mid(from, to - from);
}

// Trimmed of spaces, tabs and line breaks.
QString trimmedText(const QString &text)
{
    auto loose = [](QChar c) { return c.isSpace(); };
    qsizetype from = 0, to = text.size();
    while (from < to && loose(text.at(from)))
        ++from;
    while (to > from && loose(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// One statement of an old file: a table header, a key with its value, a comment or a blank
// line. Most are one line; a value that runs on (a multi-line string, an array over several
// lines) or a line break that TOML does not count as one (U+2028 inside a string, say) makes
// it several, which are kept with their own line breaks: a value's text is never edited.
struct Statement
{
    QString first; // the first line, by which the ownership rules judge the statement
    QString text;  // the whole statement
};

bool opensTriple(const QString &text, qsizetype at, QChar quote)
{
    return at + 2 < text.size() && text.at(at + 1) == quote && text.at(at + 2) == quote;
}

// Reads statements of `text` from `from` on into `out`, up to the end or up to a statement that
// never ends; returns where that one begins, or -1 when all of the text was read.
qsizetype readStatements(const QString &text, qsizetype from, QList<Statement> &out)
{
    enum Mode { Plain, Basic, Literal, LongBasic, LongLiteral, Comment };
    qsizetype start = from;
    qsizetype firstEnd = -1;
    Mode mode = Plain;
    bool fresh = true;   // nothing but white space yet in this statement
    bool header = false; // the statement is a table header: one line, no value in it
    bool value = false;  // past the "=" of a key
    int depth = 0;       // open arrays and inline tables of the value
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isLineBreak(c.unicode())) {
            if (firstEnd < 0) firstEnd = i;
            const bool newline = c == u'\n' || c == u'\r';
            bool ends = false;
            switch (mode) {
            case Plain:
                ends = header || depth == 0;
                break;
            case Comment:
            case Basic:
            case Literal:
                // A comment ends at a TOML newline; an unclosed one-line string is broken
                // anyway, and is not let run on.
                if (newline) {
                    mode = Plain;
                    ends = header || depth == 0;
                }
                break;
            case LongBasic:
            case LongLiteral:
                break;
            }
            if (ends) {
                out += Statement{text.mid(start, firstEnd - start), text.mid(start, i - start)};
                start = i + 1;
                firstEnd = -1;
                fresh = true;
                header = value = false;
                depth = 0;
            }
            continue;
        }
        if (header) continue;
        switch (mode) {
        case Plain:
            if (fresh) {
                if (isBlank(c)) break;
                fresh = false;
                if (c == u'[') {
                    header = true;
                    break;
                }
            }
            if (c == u'#') {
                mode = Comment;
            } else if (c == u'"' || c == u'\'') {
                const bool triple = opensTriple(text, i, c);
                mode = c == u'"' ? (triple ? LongBasic : Basic) : (triple ? LongLiteral : Literal);
                if (triple) i += 2;
            } else if (c == u'=' && !value) {
                value = true;
            } else if (value && (c == u'[' || c == u'{')) {
                ++depth;
            } else if (value && (c == u']' || c == u'}') && depth > 0) {
                --depth;
            }
            break;
        case Basic:
        case LongBasic:
            if (c == u'\\') {
                // The escaped character is content; a line break after it is handled above.
                if (i + 1 < text.size() && !isLineBreak(text.at(i + 1).unicode())) ++i;
            } else if (c == u'"' && (mode == Basic || opensTriple(text, i, c))) {
                // A closing run may hold up to two quotes of content before the three.
                while (mode == LongBasic && i + 1 < text.size() && text.at(i + 1) == u'"')
                    ++i;
                mode = Plain;
            }
            break;
        case Literal:
        case LongLiteral:
            if (c == u'\'' && (mode == Literal || opensTriple(text, i, c))) {
                while (mode == LongLiteral && i + 1 < text.size() && text.at(i + 1) == u'\'')
                    ++i;
                mode = Plain;
            }
            break;
        case Comment:
            break;
        }
    }
    if (mode == LongBasic || mode == LongLiteral || depth > 0) return start;
    out += Statement{text.mid(start, (firstEnd < 0 ? text.size() : firstEnd) - start),
                     text.mid(start)};
    return -1;
}

// Splits `text` into statements at every single line break character that ends one; "\r\n"
// thus gives an empty statement between. Where a statement runs on is read the way TOML reads
// it: strings of the four kinds, comments, and brackets after the "=" of a key.
QList<Statement> statements(const QString &text)
{
    QList<Statement> out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype broken = readStatements(text, from, out);
        if (broken < 0) return out;
        // A value that never ends is no TOML: it is its first line alone, and the next line
        // starts a statement afresh, so that the lines the program adds after it are never taken
        // into it. The rest is read as statements again, not line by line: once an owned line
        // before it is dropped, the kept text reads the same way the next time.
        qsizetype end = broken;
        while (end < text.size() && !isLineBreak(text.at(end).unicode()))
            ++end;
        out += Statement{text.mid(broken, end - broken), text.mid(broken, end - broken)};
        if (end == text.size()) return out;
        from = end + 1;
    }
}

// One pass of the merge over `old`.
QString mergeOnce(const ProfileConfig &own, const std::optional<QString> &old)
{
    static const QRegularExpression topLevel(
        QStringLiteral("^(model_provider|model|model_catalog_json)\\s*="),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression dock(QStringLiteral("^[\"']?dock-icon-preference[\"']?\\s*="),
                                         QRegularExpression::UseUnicodePropertiesOption);

    const QString head =
        QStringList{
            QStringLiteral("model_provider = \"ferrow\""),
            QStringLiteral("model = ") + literal(own.model),
            QStringLiteral("model_catalog_json = ") + literal(own.catalog),
        }
            .join(u'\n');
    const QString provider =
        QStringList{
            QStringLiteral("[model_providers.ferrow]"),
            QStringLiteral("name = ") +
                literal(own.accountName.isEmpty() ? QStringLiteral("Lumora") : own.accountName),
            QStringLiteral("base_url = ") + literal(own.base + API::modelBase),
            QStringLiteral("wire_api = \"responses\""),
            QStringLiteral("requires_openai_auth = false"),
            QStringLiteral("[model_providers.ferrow.auth]"),
            QStringLiteral("command = ") + literal(own.program),
            QStringLiteral("args = [\"--provider-auth\", ") + literal(own.profile) + u']',
        }
            .join(u'\n');

    QStringList kept;
    QString table;
    bool docked = false;
    if (old) {
        for (const Statement &statement : statements(*old)) {
            const QString &line = statement.text;
            const QString trimmed = trimmedLine(statement.first);
            if (trimmed.startsWith(u'[')) table = trimmedLine(trimmed.left(trimmed.indexOf(u'#')));
            if (table == QStringLiteral("[desktop]")) {
                if (!docked) {
                    kept += line;
                    kept += dockLine;
                    docked = true;
                    continue;
                }
                if (dock.match(trimmed).hasMatch()) continue;
            }
            if (table == QStringLiteral("[model_providers.ferrow]") ||
                table == QStringLiteral("[model_providers.ferrow.auth]"))
                continue;
            if (table.isEmpty() && topLevel.match(trimmed).hasMatch()) continue;
            kept += line;
        }
    }
    if (!docked) {
        kept += QStringLiteral("[desktop]");
        kept += dockLine;
    }
    const QString middle = trimmedText(kept.join(u'\n'));
    return head + u'\n' + middle + u'\n' + provider + u'\n';
}

} // namespace

QString merge(const ProfileConfig &own, const std::optional<QString> &old)
{
    // Where a value never closes, how the lines after it are read depends on all of them, and
    // dropping an owned line among them can close it: the result would then be read otherwise
    // the next time. So the merge goes over its own result until it reads it the way it wrote
    // it. A pass after the first only drops lines or adds the desktop table once, so this ends;
    // the text's length bounds the passes, as each pass that changes it drops a line at least.
    QString merged = mergeOnce(own, old);
    for (qsizetype pass = merged.size(); pass > 0; --pass) {
        QString again = mergeOnce(own, merged);
        if (again == merged) break;
        merged = std::move(again);
    }
    return merged;
}

QString config(const ProfileConfig &own, const std::optional<QString> &old)
{
    QString merged = merge(own, old);
    if (old && !faithful(merged, *old, merge(own, std::nullopt))) {
        if (const std::optional<QString> plain = normalised(*old)) merged = merge(own, plain);
    }
    return merged;
}

QCoro::Task<> prepare(QString base, QString profile, QList<Json> models, QString accountName,
                      QString in, QString program)
{
    const QString model = models.isEmpty() ? QString() : models.first().s(QStringLiteral("model"));
    if (model.isEmpty()) throw Issue{Texts::Launcher::noModels};

    QList<Json> offered;
    try {
        if (auto listed = co_await templates()) offered = std::move(*listed);
    } catch (...) {
        // Without templates every entry is built on the fallback.
    }

    QJsonArray entries;
    for (qsizetype i = 0; i < models.size(); ++i)
        entries.append(entry(i, models.at(i), offered));
    const QDir dir(in);
    const QString catalog =
        QFileInfo(dir.filePath(QStringLiteral("ferrow-models.json"))).absoluteFilePath();
    Files::replace(catalog,
                   QJsonDocument(QJsonObject{{QStringLiteral("models"), entries}})
                       .toJson(QJsonDocument::Compact),
                   Texts::Launcher::catalogFile);

    if (program.isEmpty()) throw Issue{Texts::Launcher::noSelf};

    const QString target = dir.filePath(QStringLiteral("config.toml"));
    std::optional<QString> old;
    if (QFileInfo::exists(target)) {
        if (QFileInfo(target).isDir()) Files::fail(EISDIR);
        QFile file(target);
        if (!file.open(QIODevice::ReadOnly)) throw Issue{file.errorString()};
        QStringDecoder utf8(QStringDecoder::Utf8);
        old = utf8.decode(file.readAll());
        if (utf8.hasError()) throw Issue{Texts::Launcher::configNotUtf8};
    }

    const ProfileConfig own{model, catalog, accountName, base, program, profile};
    Files::replace(target, config(own, old).toUtf8(), Texts::Launcher::configFile);
}

} // namespace Launcher
