// Secret Service access for the launch-token store (see Store.h).
#include "launcher/Store.h"

#include "launcher/Secrets.h"

namespace {

// Items are matched on their two attributes only (no xdg:schema), so that items written by other
// Secret Service clients such as secret-tool are found as well, and the other way round.
const SecretSchema schema = {
    Store::service,
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The lookup key of an item: service and account.
GHashTable *query(const std::string &account)
{
    GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char *>("service"),
                        const_cast<char *>(Store::service));
    g_hash_table_insert(attributes, const_cast<char *>("account"),
                        const_cast<char *>(account.c_str()));
    return attributes;
}

} // namespace

namespace Secrets {

SecretService *connect()
{
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    g_clear_error(&error);
    return service;
}

Store::Found take(SecretService *service, bool searched, gchar **unlocked, gchar **locked,
                  std::string &secret)
{
    using Store::Found;
    Found found = !searched                 ? Found::Unreachable
                  : (unlocked && *unlocked) ? Found::Unreachable
                  : (locked && *locked)     ? Found::Locked
                                            : Found::Nothing;
    for (gchar **path = unlocked; path && *path && found != Found::Token; ++path) {
        GError *error = nullptr;
        SecretValue *value =
            secret_service_get_secret_for_dbus_path_sync(service, *path, nullptr, &error);
        g_clear_error(&error);
        if (!value) continue;
        gsize length = 0;
        const gchar *bytes = secret_value_get(value, &length);
        secret.assign(bytes, length);
        found = Found::Token;
        secret_value_unref(value);
    }
    g_strfreev(unlocked);
    g_strfreev(locked);
    return found;
}

} // namespace Secrets

using Secrets::connect;

namespace Store {

std::optional<std::string> lookup(const std::string &account)
{
    std::string secret;
    if (read(account, secret) != Found::Token) return std::nullopt;
    return secret;
}

Found read(const std::string &account, std::string &secret)
{
    SecretService *service = connect();
    if (!service) return Found::Unreachable;

    // Only items that are already unlocked are read: a locked one is skipped rather than
    // unlocked, since unlocking may raise a prompt; it is only counted, to say why there is
    // nothing. Reading by object path costs the same D-Bus round trips as secret-tool (search,
    // session, secret), with no item proxies in between.
    GHashTable *attributes = query(account);
    gchar **unlocked = nullptr;
    gchar **locked = nullptr;
    GError *error = nullptr;
    const bool searched = secret_service_search_for_dbus_paths_sync(
        service, &schema, attributes, nullptr, &unlocked, &locked, &error);
    g_hash_table_unref(attributes);
    g_clear_error(&error);
    const Found found = Secrets::take(service, searched, unlocked, locked, secret);
    g_object_unref(service);
    return found;
}

bool save(const std::string &account, const std::string &secret)
{
    erase(account);
    SecretService *service = connect();
    if (!service) return false;

    GHashTable *attributes = query(account);
    SecretValue *value = secret_value_new(secret.data(), gssize(secret.size()), "text/plain");
    GError *error = nullptr;
    // Without a schema the item carries the two attributes and nothing else (no xdg:schema),
    // like one made by secret-tool. The label only names it in keyring browsers.
    const gboolean stored =
        secret_service_store_sync(service, nullptr, attributes, SECRET_COLLECTION_DEFAULT,
                                  Store::service, value, nullptr, &error);
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    g_clear_error(&error);
    g_object_unref(service);
    return stored;
}

bool erase(const std::string &account)
{
    SecretService *service = connect();
    if (!service) return true;
    GHashTable *attributes = query(account);
    GError *error = nullptr;
    // Only unlocked items are deleted, and clear does not say whether it had to leave a locked
    // one: look again, locked items included. The search neither unlocks nor prompts.
    secret_service_clear_sync(service, &schema, attributes, nullptr, &error);
    g_clear_error(&error);
    gchar **unlocked = nullptr;
    gchar **locked = nullptr;
    const bool searched = secret_service_search_for_dbus_paths_sync(
        service, &schema, attributes, nullptr, &unlocked, &locked, &error);
    const bool left = searched && ((unlocked && *unlocked) || (locked && *locked));
    g_strfreev(unlocked);
    g_strfreev(locked);
    g_clear_error(&error);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    return !left;
}

void silence()
{
    g_log_set_writer_func(
        [](GLogLevelFlags, const GLogField *, gsize, gpointer) { return G_LOG_WRITER_HANDLED; },
        nullptr, nullptr);
    g_log_set_default_handler([](const gchar *, GLogLevelFlags, const gchar *, gpointer) {},
                              nullptr);
}

} // namespace Store
