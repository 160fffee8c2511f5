// A TOML view of an old configuration, for the one case the line merge cannot handle alone.
#pragma once

#include <QString>

#include <optional>

namespace Launcher {

// Whether `text` is a valid TOML document.
bool parsesAsToml(const QString &text);

// `text` rewritten as plain TOML (tables as headers, strings on one line) without the entries
// this program owns: the top-level model_provider, model and model_catalog_json, the dock key
// of the desktop table and the ferrow provider. None when `text` is not valid TOML.
std::optional<QString> normalised(const QString &text);

} // namespace Launcher
