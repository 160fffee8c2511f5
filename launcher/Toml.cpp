// The TOML side of the configuration merge, kept apart so that only this file pulls in the
// TOML parser.
#include "Toml.h"

#include <sstream>
#include <string>

#include <toml++/toml.h>

namespace Launcher {

namespace {

std::optional<toml::table> parsed(const QString &text)
{
    try {
        return toml::parse(text.toStdString());
    } catch (const toml::parse_error &) {
        return std::nullopt;
    }
}

// The table stored under `key`, turned into a header table, or created; a value of another
// kind under that key (say `desktop = 1`) is replaced, since the program writes that table.
toml::table &headerTable(toml::table &parent, std::string_view key)
{
    toml::table *table = parent.get_as<toml::table>(key);
    if (!table) {
        parent.erase(key);
        table = parent.insert_or_assign(key, toml::table{}).first->second.as_table();
    }
    table->is_inline(false);
    return *table;
}

} // namespace

bool parsesAsToml(const QString &text)
{
    return parsed(text).has_value();
}

std::optional<QString> normalised(const QString &text)
{
    std::optional<toml::table> root = parsed(text);
    if (!root) return std::nullopt;
    for (const char *key : {"model_provider", "model", "model_catalog_json"})
        root->erase(key);
    headerTable(*root, "desktop").erase("dock-icon-preference");
    toml::table &providers = headerTable(*root, "model_providers");
    providers.erase("ferrow");
    if (providers.empty()) root->erase("model_providers");

    // No multi-line strings: every line of the result must mean what the line merge thinks.
    std::ostringstream out;
    out << toml::toml_formatter(*root, toml::format_flags::none);
    return QString::fromStdString(out.str());
}

} // namespace Launcher
