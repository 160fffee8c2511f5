// The model catalog of a profile: Codex's own model templates, listed by the installed tool,
// copied once per relay model with identity, presentation and tier fields overridden.
#pragma once

#include "service/Json.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>

#include <chrono>
#include <optional>

namespace Launcher {

// The template a relay model falls back to when the tool offers none with its slug.
QJsonObject fallback();

// The most output of the listing that is read: 16 MiB. The tool prints its templates as one JSON
// object of about 1 MB today (Codex 0.177), each model's instructions making most of it, so this
// leaves room for many more models and longer instructions, while a tool gone wrong costs the
// program a bounded amount of memory.
inline constexpr qsizetype listingCap = 16 * 1024 * 1024;

// Runs `codex debug models --bundled` in a throwaway Codex home (removed on every way out) and
// returns its "models" list. Nothing when there is no tool, it fails, prints more than
// listingCap bytes, exceeds `limit` or prints no JSON object; the tool and every process it
// started are killed when it exceeds either, and whatever of them is left when the listing ends.
// Throws Issue when the folder cannot be made, the tool cannot be started or its output is not
// JSON. Awaited on the calling thread's event loop.
QCoro::Task<std::optional<QList<Json>>>
templates(std::chrono::milliseconds limit = std::chrono::seconds(20));

// The catalog entry of relay model `record` at `position` (from 0), built on the first template
// whose "slug" equals the record's "capabilityModel", else on fallback().
QJsonObject entry(qsizetype position, const Json &record, const QList<Json> &templates);

} // namespace Launcher
