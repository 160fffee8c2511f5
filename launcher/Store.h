// The launch-token store on the Secret Service: one item per profile id, keyed by the attributes
// service = "app.ferrow.mac" and account = the profile id. Plain C++ on libsecret, so that
// provider-auth mode can use it without loading Qt.
#pragma once

#include <optional>
#include <string>

namespace Store {

// The service attribute shared by every item.
inline constexpr const char *service = "app.ferrow.mac";

// The stored bytes of `account`, or nothing when there is no item, its collection is locked or
// the Secret Service cannot be reached. Never unlocks, so it never prompts.
std::optional<std::string> lookup(const std::string &account);

// What a read of an account's item found.
enum class Found {
    Token,       // the stored bytes
    Nothing,     // no item of the account
    Locked,      // the account's items are all in locked collections
    Unreachable, // no Secret Service on the session bus, or it failed to answer
};

// lookup() with the reason when there are no bytes: `secret` holds them when it says Token.
// Never unlocks, so it never prompts.
Found read(const std::string &account, std::string &secret);

// Replaces the item of `account` with one holding `secret` in the default collection: every
// matching item is deleted first, then one is added. False when the add fails; the earlier item
// is gone either way.
bool save(const std::string &account, const std::string &secret);

// Deletes every unlocked item of `account`. An item in a locked collection is not deleted: that
// would take an unlock, which may prompt. True unless an item of `account`, locked or not, is
// still there afterwards; a Secret Service that cannot be reached holds none that could be read.
bool erase(const std::string &account);

// Discards every GLib log message of this process from now on, so that a library warning cannot
// reach stderr (provider-auth mode owns both output streams).
void silence();

} // namespace Store
