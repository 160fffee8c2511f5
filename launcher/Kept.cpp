// The kept sign-in on the Secret Service (see Kept.h).
#include "launcher/Kept.h"

#include "launcher/Secrets.h"

namespace {

const char *const label = "Lumora 保持登录";

// The attributes of a search or of the item: the service, and the relay when one is given.
GHashTable *query(const std::string *relay)
{
    GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char *>("service"),
                        const_cast<char *>(Kept::service));
    if (relay)
        g_hash_table_insert(attributes, const_cast<char *>("relay"),
                            const_cast<char *>(relay->c_str()));
    return attributes;
}

using Secrets::connect;

// The object paths of the items matching `attributes`, unlocked and locked apart. Searching
// neither unlocks nor prompts.
bool search(SecretService *service, GHashTable *attributes, gchar ***unlocked, gchar ***locked)
{
    GError *error = nullptr;
    const bool searched = secret_service_search_for_dbus_paths_sync(
        service, nullptr, attributes, nullptr, unlocked, locked, &error);
    g_clear_error(&error);
    return searched;
}

} // namespace

namespace Kept {

Store::Found read(const std::string &relay, std::string &token)
{
    SecretService *service = connect();
    if (!service) return Store::Found::Unreachable;
    GHashTable *attributes = query(&relay);
    gchar **unlocked = nullptr;
    gchar **locked = nullptr;
    const bool searched = search(service, attributes, &unlocked, &locked);
    g_hash_table_unref(attributes);
    const Store::Found found = Secrets::take(service, searched, unlocked, locked, token);
    g_object_unref(service);
    return found;
}

Saved save(const std::string &relay, const std::string &token)
{
    SecretService *service = connect();
    if (!service) return Saved::Failed;
    // A store into a locked collection makes the Secret Service ask for its password, and one
    // into a default collection that does not exist yet asks for a new one: both are prompts,
    // so both are refused here, before anything is deleted.
    GError *error = nullptr;
    SecretCollection *collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    g_clear_error(&error);
    if (!collection) {
        g_object_unref(service);
        return Saved::Failed;
    }
    const bool locked = secret_collection_get_locked(collection);
    const char *at = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection));
    const std::string path = at ? at : "";
    g_object_unref(collection);
    if (locked) {
        g_object_unref(service);
        return Saved::Locked;
    }
    g_object_unref(service);

    if (!erase()) return Saved::Locked; // an earlier one is held in a locked collection
    service = connect();
    if (!service) return Saved::Failed;
    GHashTable *attributes = query(&relay);
    SecretValue *value = secret_value_new(token.data(), gssize(token.size()), "text/plain");
    // Without a schema the item carries the two attributes and nothing else (no xdg:schema).
    const gboolean stored = secret_service_store_sync(service, nullptr, attributes, path.c_str(),
                                                      label, value, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    g_clear_error(&error);
    g_object_unref(service);
    return stored ? Saved::Yes : Saved::Failed;
}

bool erase()
{
    SecretService *service = connect();
    if (!service) return true;
    GHashTable *attributes = query(nullptr);
    GError *error = nullptr;
    // Clearing deletes the unlocked items only, without saying whether a locked one was left:
    // look again, locked ones included.
    secret_service_clear_sync(service, nullptr, attributes, nullptr, &error);
    g_clear_error(&error);
    gchar **unlocked = nullptr;
    gchar **locked = nullptr;
    const bool searched = search(service, attributes, &unlocked, &locked);
    const bool left = searched && ((unlocked && *unlocked) || (locked && *locked));
    g_strfreev(unlocked);
    g_strfreev(locked);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    return !left;
}

} // namespace Kept
