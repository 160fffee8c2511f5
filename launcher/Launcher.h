// Launcher: the stateless operations that touch Codex or the secret store. This header holds the
// profile id and the token store as the application uses them; discovery, catalog, configuration
// and launch have headers of their own in this folder, in the same namespace.
#pragma once

#include <QString>

namespace Launcher {

// The 24 lower-case hex characters naming account `id` on relay `base`:
// the first 12 bytes of SHA-256 over "<base>#<id>".
QString profile(const QString &base, qint64 id);

// Stores `value` as the launch token of `account`, replacing any earlier one (delete, then add).
// Throws Issue "无法写入钥匙串，请检查系统授权。" when the add fails.
void save(const QString &value, const QString &account);

// Deletes the launch token of `account`; a missing item is not an error. False when an item is
// still there afterwards: its keyring is locked, and unlocking it may prompt, so it is left.
bool clear(const QString &account);

} // namespace Launcher
