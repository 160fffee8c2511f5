// A TOML view of an old configuration: the check that a merge kept the user's values, and the
// normalised form to merge from when it did not.
#pragma once

#include <QString>

#include <optional>

namespace Launcher {

// Whether `merged` is TOML that holds, for the entries this program owns (the top-level
// model_provider, model and model_catalog_json, the dock key of the desktop table and the ferrow
// provider), exactly the values of `fresh`, and for every other entry exactly the values of
// `old`. An old file that is not TOML has no values to keep: then only `merged` must be TOML.
bool faithful(const QString &merged, const QString &old, const QString &fresh);

// `text` rewritten as plain TOML (tables as headers, strings on one line) without the entries
// this program owns. None when `text` is not valid TOML.
std::optional<QString> normalised(const QString &text);

} // namespace Launcher
