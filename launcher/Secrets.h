// What the launch-token store and the kept sign-in share on libsecret: the connection to the
// Secret Service and the reading of what a search found. For their .cpp files only: it brings
// GLib's headers, which must come before any Qt header (GLib uses `signals` as a name).
#pragma once

#include "launcher/Store.h"

// The object-path calls live in the part of the API that libsecret marks as unstable.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include <string>

namespace Secrets {

// The Secret Service of the session bus, or null where there is none.
SecretService *connect();

// What a search by object path found (`searched` false: the search failed): the secret of the
// first unlocked item that can be read, in `secret`; else Locked when only locked items matched,
// Nothing when none did. Reading an unlocked item takes no unlock, so it never prompts. Frees
// both lists.
Store::Found take(SecretService *service, bool searched, gchar **unlocked, gchar **locked,
                  std::string &secret);

} // namespace Secrets
