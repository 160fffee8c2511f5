// The TOML side of the configuration merge, kept apart so that only this file pulls in the
// TOML parser.
#include "launcher/Toml.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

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

// Whether `node` is a table of its own header (or of dotted keys), not an inline value: the
// line merge keeps such a table below the ferrow provider as the user's.
bool subTable(const toml::node &node)
{
    return node.is_table() && !node.as_table()->is_inline();
}

// Moves the provider entries that the program writes out of `from`: every key/value of the
// table except its own sub-tables, and of its `auth` table (when `nested`) the same.
toml::table takeProvider(toml::table &from, bool nested)
{
    toml::table taken;
    std::vector<std::string> keys;
    for (const auto &[key, value] : from)
        keys.emplace_back(key.str());
    for (const std::string &key : keys) {
        toml::node &value = *from.get(key);
        if (nested && key == "auth" && value.is_table()) {
            taken.insert_or_assign(key, takeProvider(*value.as_table(), false));
            if (value.as_table()->empty()) from.erase(key);
        } else if (!subTable(value)) {
            taken.insert_or_assign(key, value);
            from.erase(key);
        }
    }
    return taken;
}

// Moves the entries this program owns out of `root` into the returned table; a desktop or
// model_providers table left empty goes too, as the program writes both tables whether or not
// an old file had them.
toml::table takeOwned(toml::table &root)
{
    toml::table owned;
    auto take = [&owned](toml::table &from, std::string_view key, std::string_view as) {
        if (toml::node *node = from.get(key)) {
            owned.insert_or_assign(as, *node);
            from.erase(key);
        }
    };
    for (const char *key : {"model_provider", "model", "model_catalog_json"})
        take(root, key, key);
    if (toml::table *desktop = root.get_as<toml::table>("desktop")) {
        take(*desktop, "dock-icon-preference", "desktop.dock-icon-preference");
        if (desktop->empty()) root.erase("desktop");
    }
    if (toml::table *providers = root.get_as<toml::table>("model_providers")) {
        if (toml::table *ferrow = providers->get_as<toml::table>("ferrow")) {
            owned.insert_or_assign("model_providers.ferrow", takeProvider(*ferrow, true));
            if (ferrow->empty()) providers->erase("ferrow");
        } else {
            take(*providers, "ferrow", "model_providers.ferrow");
        }
        if (providers->empty()) root.erase("model_providers");
    }
    return owned;
}

// Equal values: same kinds, same keys, same elements; a NaN equals a NaN and the sign of a zero
// counts, so that only a change of what the file says makes a difference.
bool same(const toml::node &a, const toml::node &b)
{
    if (a.type() != b.type()) return false;
    if (const toml::table *left = a.as_table()) {
        const toml::table &right = *b.as_table();
        if (left->size() != right.size()) return false;
        for (const auto &[key, value] : *left) {
            const toml::node *other = right.get(key);
            if (!other || !same(value, *other)) return false;
        }
        return true;
    }
    if (const toml::array *left = a.as_array()) {
        const toml::array &right = *b.as_array();
        if (left->size() != right.size()) return false;
        for (size_t i = 0; i < left->size(); ++i)
            if (!same((*left)[i], right[i])) return false;
        return true;
    }
    if (const auto *left = a.as_floating_point()) {
        const double x = left->get(), y = b.as_floating_point()->get();
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
        return x == y && std::signbit(x) == std::signbit(y);
    }
    if (const auto *left = a.as_string()) return left->get() == b.as_string()->get();
    if (const auto *left = a.as_integer()) return left->get() == b.as_integer()->get();
    if (const auto *left = a.as_boolean()) return left->get() == b.as_boolean()->get();
    if (const auto *left = a.as_date()) return left->get() == b.as_date()->get();
    if (const auto *left = a.as_time()) return left->get() == b.as_time()->get();
    if (const auto *left = a.as_date_time()) return left->get() == b.as_date_time()->get();
    return false;
}

} // namespace

bool faithful(const QString &merged, const QString &old, const QString &fresh)
{
    std::optional<toml::table> result = parsed(merged);
    if (!result) return false;
    std::optional<toml::table> before = parsed(old);
    if (!before) return true;
    std::optional<toml::table> own = parsed(fresh);
    if (!own) return false;
    const toml::table ours = takeOwned(*result);
    takeOwned(*before);
    return same(*result, *before) && same(ours, takeOwned(*own));
}

std::optional<QString> normalised(const QString &text)
{
    std::optional<toml::table> root = parsed(text);
    if (!root) return std::nullopt;
    takeOwned(*root);
    headerTable(*root, "desktop");
    // What is left of these tables must be header tables: the program writes the desktop table
    // and the ferrow provider as headers, which no inline table or plain value may clash with.
    if (root->contains("model_providers")) {
        toml::table &providers = headerTable(*root, "model_providers");
        if (providers.contains("ferrow")) headerTable(providers, "ferrow");
    }

    // No multi-line strings: every line of the result must mean what the line merge thinks.
    std::ostringstream out;
    out << toml::toml_formatter(*root, toml::format_flags::none);
    return QString::fromStdString(out.str());
}

} // namespace Launcher
