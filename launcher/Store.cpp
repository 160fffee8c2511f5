// Secret Service access for the launch-token store (see Store.h).
#include "Store.h"

#include <libsecret/secret.h>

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

SecretService *connect()
{
    GError *error = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    g_clear_error(&error);
    return service;
}

} // namespace

namespace Store {

std::optional<std::string> lookup(const std::string &account)
{
    SecretService *service = connect();
    if (!service) return std::nullopt;

    // Without SECRET_SEARCH_UNLOCK a locked item is returned without its secret instead of
    // raising an unlock prompt.
    GHashTable *attributes = query(account);
    GError *error = nullptr;
    GList *items = secret_service_search_sync(service, &schema, attributes,
                                              SECRET_SEARCH_LOAD_SECRETS, nullptr, &error);
    g_hash_table_unref(attributes);
    g_clear_error(&error);

    std::optional<std::string> found;
    for (GList *at = items; at && !found; at = at->next) {
        SecretValue *value = secret_item_get_secret(SECRET_ITEM(at->data));
        if (!value) continue;
        gsize length = 0;
        const gchar *bytes = secret_value_get(value, &length);
        found.emplace(bytes, length);
        secret_value_unref(value);
    }
    g_list_free_full(items, g_object_unref);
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

void erase(const std::string &account)
{
    SecretService *service = connect();
    if (!service) return;
    GHashTable *attributes = query(account);
    GError *error = nullptr;
    secret_service_clear_sync(service, &schema, attributes, nullptr, &error);
    g_hash_table_unref(attributes);
    g_clear_error(&error);
    g_object_unref(service);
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
