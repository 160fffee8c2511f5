// xdg-activation-v1 bound through Qt's client-extension API (see Activation.h).
#include "ui/wayland/Activation.h"

#include "qwayland-gtk-shell.h"
#include "qwayland-xdg-activation-v1.h"

#include <wayland-client-protocol.h>

#include <QGuiApplication>
#include <QInputDevice>
#include <QPointer>
#include <QWaylandClientExtensionTemplate>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

wl_surface *surfaceOf(QWindow *window)
{
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    return native && window ? static_cast<wl_surface *>(native->nativeResourceForWindow(
                                  QByteArrayLiteral("surface"), window))
                            : nullptr;
}

// One request for a token; it hands the token on when the compositor sends it, and goes.
class TokenRequest : public QtWayland::xdg_activation_token_v1
{
public:
    TokenRequest(::xdg_activation_token_v1 *made, std::function<void(const QString &)> done)
        : QtWayland::xdg_activation_token_v1(made), then(std::move(done))
    {
    }
    ~TokenRequest() override { destroy(); }

protected:
    void xdg_activation_token_v1_done(const QString &token) override
    {
        const auto run = std::move(then);
        delete this;
        run(token);
    }

private:
    std::function<void(const QString &)> then;
};

// The serial of the latest press of a pointer button on one of our surfaces, which is what the
// compositor checks a token request against (the serial Qt keeps is its latest event's, usually
// the release's). Read from a wl_pointer of our own on Qt's seat: the compositor sends every
// pointer of the client the same events.
class Presses
{
public:
    explicit Presses(wl_seat *seat) : pointer(wl_seat_get_pointer(seat))
    {
        static const wl_pointer_listener listener = {
            [](void *, wl_pointer *, uint32_t, wl_surface *, wl_fixed_t, wl_fixed_t) {},
            [](void *, wl_pointer *, uint32_t, wl_surface *) {},
            [](void *, wl_pointer *, uint32_t, wl_fixed_t, wl_fixed_t) {},
            [](void *data, wl_pointer *, uint32_t serial, uint32_t, uint32_t, uint32_t state) {
                if (state == WL_POINTER_BUTTON_STATE_PRESSED)
                    static_cast<Presses *>(data)->last = serial;
            },
            [](void *, wl_pointer *, uint32_t, uint32_t, wl_fixed_t) {},
            [](void *, wl_pointer *) {},
            [](void *, wl_pointer *, uint32_t) {},
            [](void *, wl_pointer *, uint32_t, uint32_t) {},
            [](void *, wl_pointer *, uint32_t, int32_t) {},
            [](void *, wl_pointer *, uint32_t, int32_t) {},
        };
        if (pointer) wl_pointer_add_listener(pointer, &listener, this);
    }
    ~Presses()
    {
        if (pointer) wl_pointer_destroy(pointer);
    }
    uint32_t last = 0;

private:
    wl_pointer *pointer;
};

// mutter's gtk_shell1: GNOME Shell hands a program it starts, or whose notification's action was
// chosen, no activation token but the time of the click ("_TIME<time>"), which mutter takes by
// gtk_surface1.present. Version 4 lets a surface's gtk_surface1 go again (release), so that one
// is made for each present and a surface never gets a second (a protocol error).
class GtkShell : public QWaylandClientExtensionTemplate<GtkShell>, public QtWayland::gtk_shell1
{
public:
    GtkShell() : QWaylandClientExtensionTemplate<GtkShell>(4) {}
    ~GtkShell() override
    {
        if (isInitialized()) wl_proxy_destroy(reinterpret_cast<wl_proxy *>(object()));
    }

    bool present(wl_surface *surface, uint32_t time)
    {
        if (!isActive() || wl_proxy_get_version(reinterpret_cast<wl_proxy *>(object())) < 4)
            return false;
        QtWayland::gtk_surface1 made(get_gtk_surface(surface));
        made.present(time);
        made.release();
        return true;
    }
};

// The time in a startup id of the "_TIME<time>" kind; nullopt for any other token.
std::optional<uint32_t> timeOf(const QString &token)
{
    // An xdg-activation token may end in "_TIME0" too (GLib's startup ids): only the bare kind.
    if (!token.startsWith(QLatin1String("_TIME"))) return std::nullopt;
    bool ok = false;
    const uint time = token.mid(5).toUInt(&ok);
    return ok ? std::optional<uint32_t>(time) : std::nullopt;
}

class XdgActivation : public QWaylandClientExtensionTemplate<XdgActivation>,
                      public QtWayland::xdg_activation_v1,
                      public Activation
{
public:
    // Version 1 is the only one.
    XdgActivation() : QWaylandClientExtensionTemplate<XdgActivation>(1)
    {
        // A seat that never had a pointer refuses a request for one (a protocol error).
        const auto devices = QInputDevice::devices();
        const bool pointer = std::any_of(devices.cbegin(), devices.cend(), [](auto *device) {
            return device->type() == QInputDevice::DeviceType::Mouse ||
                   device->type() == QInputDevice::DeviceType::TouchPad;
        });
        QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
        if (auto *seat = pointer && native
                             ? static_cast<wl_seat *>(native->nativeResourceForIntegration(
                                   QByteArrayLiteral("wl_seat")))
                             : nullptr)
            presses = std::make_unique<Presses>(seat);
    }
    ~XdgActivation() override
    {
        if (isInitialized()) destroy();
    }

    bool available() const override { return isActive() || gtk.isActive(); }

    bool activate(QWindow *window, const QString &token) override
    {
        if (!window || token.isEmpty()) return false;
        wl_surface *surface = surfaceOf(window);
        if (!surface) return false;
        if (const auto time = timeOf(token); time && gtk.present(surface, *time)) return true;
        if (!isActive()) return false;
        xdg_activation_v1::activate(token, surface);
        return true;
    }

    bool activateFrom(QWindow *window, QWindow *from) override
    {
        if (!isActive() || !surfaceOf(window) || !surfaceOf(from)) return false;
        QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
        auto *seat = static_cast<wl_seat *>(
            native->nativeResourceForIntegration(QByteArrayLiteral("wl_seat")));
        const uint32_t serial = presses ? presses->last : 0;
        if (!seat || !serial) return false;
        auto *request = new TokenRequest(get_activation_token(),
                                         [this, target = QPointer(window)](const QString &token) {
                                             if (target) activate(target, token);
                                         });
        request->set_serial(serial, seat);
        request->set_surface(surfaceOf(from));
        request->set_app_id(QGuiApplication::desktopFileName());
        request->commit();
        return true;
    }

private:
    std::unique_ptr<Presses> presses;
    GtkShell gtk;
};

} // namespace

extern "C" __attribute__((visibility("default"))) Activation *lumora_wayland_activation()
{
    return new XdgActivation;
}
