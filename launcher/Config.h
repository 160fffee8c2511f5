// The profile's two files: the catalog "ferrow-models.json" and the Codex configuration
// "config.toml", which makes the relay the model provider `ferrow` and merges with whatever
// configuration the folder already holds.
#pragma once

#include "launcher/Discovery.h"
#include "service/Json.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace Launcher {

// `text` as a TOML basic string (with its quotes) that reads back as exactly `text`.
QString literal(const QString &text);

// The values of a profile's configuration that the program owns and writes, whatever an old file
// says: the default model, the catalog, and the provider block that makes the relay the provider.
struct ProfileConfig
{
    QString model;       // the default model id
    QString catalog;     // full path of "ferrow-models.json"
    QString accountName; // provider name; empty gives "Lumora"
    QString base;        // relay base URL; the model path (API::modelBase) is appended
    QString program;     // the auth command: this program's executable
    QString profile;     // the profile id passed after --provider-auth
};

// The line merge: the old file's lines that the program does not own, in order, between its own
// head and provider blocks. A value that runs over several lines (a multi-line string, an
// array) is judged by its first line and kept or dropped whole, its text untouched. Pure: no
// files, no environment.
QString merge(const ProfileConfig &own, const std::optional<QString> &old);

// The configuration text for `own`, merged with the old file's text when there is one.
// Normally the line merge; but from an old file that is valid TOML every value that the program
// does not own must come out as it was, and the program's own values as it writes them. Where
// the line merge falls short of that (the ferrow provider written as dotted keys, a quoted
// "model" key...), the file is merged from its normalised TOML form instead, which keeps every
// value though not its comments and layout. Pure.
QString config(const ProfileConfig &own, const std::optional<QString> &old);

// Writes both files of the profile folder `in`, each whole or not at all (Files::replace).
// Throws Issue Texts::Launcher::noModels (nothing written), noSelf when `program` is empty
// (catalog written), or Issue naming the file that could not be saved and why
// ("磁盘空间不足，模型目录未能保存。", "…，Codex 配置未能保存。"), the old file then kept. Lists
// the templates on the way, so it suspends for as long as the tool runs.
QCoro::Task<> prepare(QString base, QString profile, QList<Json> models, QString accountName,
                      QString in, QString program = self());

} // namespace Launcher
