// The line doctor's Codex check: which Codex is installed (desktop entry and command-line tool),
// its version, whether that version reads the account's profile configuration and knows the
// provider's command auth, and whether `lumora --provider-auth <id>` answers for the account.
// Nothing of it reaches a network, and it writes nothing of the account's: the configuration is
// proved in a throwaway Codex home, and no launch token is made.
#pragma once

#include "service/Json.h"
#include "service/Reach.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>

namespace Launcher {

// What the check needs of the signed-in account.
struct CodexAccount
{
    QString base;          // relay base URL
    QString profile;       // profile id
    QList<Json> models;    // the account's models, its default first
    QString accountName;   // provider name in the configuration
    bool launched = false; // a launch of this sign-in stored a token for the profile
};

// The version in the first line that `codex --version` prints ("codex-cli 0.177.3"), or an empty
// text when it names none.
QString versionIn(const QByteArray &output);

// `config` without the assignments of `key` in `table` (its header as written, such as
// "[model_providers.ferrow.auth]"; empty for the top level). Without the auth table's `command`, a
// Codex that knows command auth refuses the file, one that does not ignores the whole table.
QString withoutKey(const QString &config, const QString &table, const QString &key);

// Runs the check; every child process waits at most `limit`.
QCoro::Task<Reach::Finding> checkCodex(CodexAccount account,
                                       std::chrono::milliseconds limit = std::chrono::seconds(5));

} // namespace Launcher
