// The desktop keyring's default collection as a test locks and unlocks it (see Keyring below).
// Include it before any Qt header: GLib's headers use `signals` as a name. The object-path calls
// and the secret encoding live in libsecret's unstable part.
#pragma once

#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include "launcher/Kept.h"
#include "launcher/Store.h"

#include <QByteArray>
#include <QString>

// The desktop keyring's default collection, locked by a case and unlocked again without a prompt,
// through gnome-keyring's own interface that takes the password (the standard Unlock would ask a
// person). The throwaway desktop creates it from one empty line, which gnome-keyring keeps whole:
// the password is a line break; an empty one is tried as well. Meanwhile a prompt fails at once,
// because the bus starts the prompter without a display; that touches only the test's own bus.
// The collection is unlocked again at the end whatever the case did.
class Keyring
{
public:
    Keyring()
    {
        service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &failure);
        if (!service) return;
        gchar *alias =
            secret_service_read_alias_dbus_path_sync(service, "default", nullptr, &failure);
        if (!alias) return;
        path = alias;
        g_free(alias);
        GVariant *done = g_dbus_connection_call_sync(
            connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "UpdateActivationEnvironment",
            g_variant_new_parsed("({'DISPLAY': '', 'WAYLAND_DISPLAY': ''},)"), nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (done) g_variant_unref(done);
    }

    ~Keyring()
    {
        if (!path.isEmpty()) unlock();
        g_clear_error(&failure);
        if (service) g_object_unref(service);
    }

    bool ready() const { return !path.isEmpty(); }
    QByteArray error() const { return failure ? QByteArray(failure->message) : QByteArray(); }

    bool lock()
    {
        g_clear_error(&failure);
        const gchar *paths[] = {path.constData(), nullptr};
        gchar **locked = nullptr;
        const int count =
            secret_service_lock_dbus_paths_sync(service, paths, nullptr, &locked, &failure);
        g_strfreev(locked);
        return count == 1 && isLocked();
    }

    bool unlock()
    {
        for (const char *password : {"\n", ""}) {
            g_clear_error(&failure);
            SecretValue *secret = secret_value_new(password, -1, "text/plain");
            GVariant *done = g_dbus_proxy_call_sync(
                G_DBUS_PROXY(service),
                "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface."
                "UnlockWithMasterPassword",
                g_variant_new("(o@(oayays))", path.constData(),
                              secret_service_encode_dbus_secret(service, secret)),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &failure);
            secret_value_unref(secret);
            if (done) g_variant_unref(done);
            if (done && !isLocked()) return true;
        }
        return false;
    }

    // How many items carry the service and this account, locked ones included.
    int items(const QString &account)
    {
        const QByteArray id = account.toUtf8();
        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char *>("service"),
                            const_cast<char *>(Store::service));
        g_hash_table_insert(attributes, const_cast<char *>("account"),
                            const_cast<char *>(id.data()));
        return count(attributes);
    }

    // How many kept sign-ins (Kept.h) there are, locked ones included.
    int kept()
    {
        GHashTable *attributes = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(attributes, const_cast<char *>("service"),
                            const_cast<char *>(Kept::service));
        return count(attributes);
    }

private:
    // How many items match `attributes` (taken), locked ones included; -1 when the search fails.
    int count(GHashTable *attributes)
    {
        gchar **unlocked = nullptr;
        gchar **locked = nullptr;
        g_clear_error(&failure);
        const bool searched = secret_service_search_for_dbus_paths_sync(
            service, nullptr, attributes, nullptr, &unlocked, &locked, &failure);
        g_hash_table_unref(attributes);
        const int found = searched ? int(g_strv_length(unlocked) + g_strv_length(locked)) : -1;
        g_strfreev(unlocked);
        g_strfreev(locked);
        return found;
    }

    GDBusConnection *connection() { return g_dbus_proxy_get_connection(G_DBUS_PROXY(service)); }

    bool isLocked()
    {
        GVariant *reply = g_dbus_connection_call_sync(
            connection(), "org.freedesktop.secrets", path.constData(),
            "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
            G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (!reply) return false;
        GVariant *value = nullptr;
        g_variant_get(reply, "(v)", &value);
        const bool locked = g_variant_get_boolean(value);
        g_variant_unref(value);
        g_variant_unref(reply);
        return locked;
    }

    SecretService *service = nullptr;
    GError *failure = nullptr;
    QByteArray path;
};
