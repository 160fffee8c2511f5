// The sign-in kept on the Secret Service while "保持登录" is on: one item for the whole user,
// holding the relay's sign-in token, so that the next start is signed in without a password.
//
// It is an item of its own kind, told apart by its `service` attribute. A Secret Service search
// matches every item that carries the asked attributes, whatever else it carries, so an item
// with the launch tokens' service and one more attribute would be found by provider-auth mode
// and deleted by the launch-token clean-up; this service value is asked for by nothing else.
// Plain C++ on libsecret, like the launch-token store beside it.
#pragma once

#include "launcher/Store.h"

#include <string>

namespace Kept {

// The service attribute of the kept sign-in; the item's other attribute, `relay`, is the base
// URL of the relay that issued the token, so that a token is only ever sent back to its relay.
inline constexpr const char *service = "app.lumora.signin";

// The token kept for `relay` (in `token` when it says Token). Never unlocks, so it never prompts:
// an item in a locked collection is Locked.
Store::Found read(const std::string &relay, std::string &token);

enum class Saved {
    Yes,
    Locked, // the default collection is locked: storing would have to unlock it, which prompts
    Failed, // no Secret Service, no default collection (making one prompts) or a refused store
};

// Keeps `token` for `relay` as the one kept sign-in: every earlier one (of any relay) is
// deleted first.
Saved save(const std::string &relay, const std::string &token);

// Deletes every kept sign-in. An item in a locked collection stays (deleting it would take an
// unlock): false then. A Secret Service that cannot be reached holds none that could be read.
bool erase();

} // namespace Kept
