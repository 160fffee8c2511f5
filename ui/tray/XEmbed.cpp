// Choosing and loading the XEmbed item's library (see XEmbed.h).

// GLib's headers come first: they use a name (`signals`) that Qt's headers define as a word.
#include <gio/gio.h>

#include "ui/tray/XEmbed.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include <xcb/xcb.h>

namespace {

using MakeApplication = QGuiApplication *(*)(int &, char **);
using Available = bool (*)();
using MakeItem = XEmbedItem *(*)();

void *loaded = nullptr;

// The library beside the application library (lib/lumora/), or, for a test program in bin/,
// in ../lib/lumora/ beside it.
void *load()
{
    if (loaded) return loaded;
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void *>(&load), &self) || !self.dli_fname) return nullptr;
    std::string dir = self.dli_fname;
    dir.erase(dir.rfind('/') + 1);
    for (const char *place : {"", "../lib/lumora/"}) {
        const std::string path = dir + place + "liblumora-xembed.so";
        if ((loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
    }
    return loaded;
}

// Whether the X display's default screen has an XEmbed tray: an owner of _NET_SYSTEM_TRAY_S<n>.
// The connection is left to the caller, to close once Qt's own is open: an X server whose last
// client leaves starts itself over, and Qt's connection would wait for that.
bool xembedTray(xcb_connection_t *&c)
{
    c = nullptr;
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    int screen = 0;
    c = xcb_connect(nullptr, &screen);
    bool found = false;
    if (!xcb_connection_has_error(c)) {
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.c_str()), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_selection_owner_reply_t *owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            found = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    return found;
}

// Whether the session bus has a StatusNotifierWatcher. Asked before Qt's own bus connection
// exists (it must not come before the application object), through GLib's.
bool watcher()
{
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
        G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned;
}

} // namespace

QGuiApplication *XEmbed::application(int &argc, char **argv)
{
    xcb_connection_t *x = nullptr;
    QGuiApplication *app = nullptr;
    if (xembedTray(x) && !watcher())
        if (void *library = load())
            if (auto make =
                    reinterpret_cast<MakeApplication>(dlsym(library, "lumora_xembed_application")))
                app = make(argc, argv);
    if (!app) app = new QGuiApplication(argc, argv);
    if (x) xcb_disconnect(x);
    return app;
}

bool XEmbed::usable()
{
    if (!loaded || !qGuiApp || !qGuiApp->inherits("QApplication")) return false;
    auto available = reinterpret_cast<Available>(dlsym(loaded, "lumora_xembed_available"));
    return available && available();
}

std::unique_ptr<XEmbedItem> XEmbed::make()
{
    if (!usable()) return nullptr;
    auto make = reinterpret_cast<MakeItem>(dlsym(loaded, "lumora_xembed_item"));
    return std::unique_ptr<XEmbedItem>(make ? make() : nullptr);
}
