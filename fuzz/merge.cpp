// The configuration merge over arbitrary old files: every line that the program does not own is
// kept, in order; the program's own lines come out exactly once, first and last; a second run
// changes nothing; and a file that was valid TOML stays valid TOML, merged from its normalised
// form only where the line merge would not have kept its values.
#include "fuzz/check.h"
#include "launcher/Config.h"
#include "launcher/Toml.h"

#include <QRegularExpression>
#include <QStringList>

#include <toml++/toml.h>

#include <string>

namespace {

const Launcher::ProfileConfig own{
    QStringLiteral("gpt-6.3-astra"),
    QStringLiteral(
        "/home/u/.local/share/Ferrow/Profiles/0123456789abcdef01234567/ferrow-models.json"),
    QStringLiteral("name \"with\" \\ quotes"),
    QStringLiteral("http://127.0.0.1:8787"),
    QStringLiteral("/usr/bin/lumora"),
    QStringLiteral("0123456789abcdef01234567"),
};

const QString dock = QStringLiteral("dock-icon-preference = \"codex-system\"");

QStringList lines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("[\\n\\r\\x{85}\\x{2028}\\x{2029}]"));
    return text.split(breaks);
}

// Whether every statement of `text` is one line by the line rule: no string, no value that
// opens brackets, no line break other than a newline inside a comment. Only then is the line
// model below the merge's own.
bool oneLineEach(const QString &text)
{
    static const QRegularExpression newline(QStringLiteral("[\\n\\r]"));
    static const QRegularExpression other(QStringLiteral("[\\x{85}\\x{2028}\\x{2029}]"));
    for (const QString &line : text.split(newline)) {
        if (line.contains(u'"') || line.contains(u'\'')) return false;
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && (line.indexOf(u'[', eq) >= 0 || line.indexOf(u'{', eq) >= 0)) return false;
        const qsizetype hash = line.indexOf(u'#');
        if (hash >= 0 && line.indexOf(other, hash) >= 0) return false;
    }
    return true;
}

bool parses(const QString &text)
{
    const std::string bytes = text.toStdString();
    try {
        (void)toml::parse(bytes);
        return true;
    } catch (const toml::parse_error &) {
        return false;
    }
}

// The old file's lines that the merge must keep, trimmed, by the rules of ownership: the two
// provider tables whole, the program's top-level keys, and dock lines inside [desktop].
QStringList kept(const QString &old)
{
    static const QRegularExpression top(
        QStringLiteral("^(model_provider|model|model_catalog_json)\\s*="));
    static const QRegularExpression docked(
        QStringLiteral("^[\"']?dock-icon-preference[\"']?\\s*="));
    QStringList out;
    QString table;
    bool desktop = false;
    for (const QString &line : lines(old)) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) table = trimmed.section(u'#', 0, 0).trimmed();
        if (table == u"[desktop]") {
            if (!desktop) {
                desktop = true;
                out << trimmed;
                continue;
            }
            if (docked.match(trimmed).hasMatch()) continue;
        }
        if (table == u"[model_providers.ferrow]" || table == u"[model_providers.ferrow.auth]")
            continue;
        if (table.isEmpty() && top.match(trimmed).hasMatch()) continue;
        out << trimmed;
    }
    if (!desktop) out << QStringLiteral("[desktop]");
    while (!out.isEmpty() && out.first().isEmpty())
        out.removeFirst();
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString old = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString fresh = Launcher::config(own, std::nullopt);
    const QString merged = Launcher::config(own, old);
    const bool valid = parses(old);
    const QString lined = Launcher::merge(own, old);
    // A valid file whose values the line merge would not keep is merged from its normalised form.
    const bool repaired = valid && !Launcher::faithful(lined, old, fresh);
    FUZZ_CHECK(merged == (repaired ? Launcher::merge(own, Launcher::normalised(old)) : lined));

    // The program's own lines: the head block first, the provider block last.
    const QStringList ownLines = lines(fresh);
    const QStringList head = ownLines.mid(0, 3);
    const QStringList provider =
        ownLines.mid(ownLines.indexOf(QStringLiteral("[model_providers.ferrow]")));
    const QStringList out = lines(merged);
    FUZZ_CHECK(merged.endsWith(u'\n'));
    FUZZ_CHECK(out.mid(0, 3) == head);
    FUZZ_CHECK(out.mid(out.size() - provider.size()) == provider);

    // Everything in between is the old file's kept lines, in order, plus the dock line.
    const QString source = repaired ? *Launcher::normalised(old) : old;
    if (oneLineEach(source)) {
        QStringList middle = out.mid(3, out.size() - 3 - provider.size());
        middle.removeAll(dock);
        for (QString &line : middle)
            line = line.trimmed();
        FUZZ_CHECK(middle == kept(source));
    }

    FUZZ_CHECK(Launcher::config(own, merged) == merged);
    if (valid) FUZZ_CHECK(parses(merged));
    return 0;
}
