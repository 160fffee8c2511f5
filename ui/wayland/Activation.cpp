// xdg-activation-v1 bound through Qt's client-extension API (see Activation.h).
#include "ui/wayland/Activation.h"

#include "qwayland-xdg-activation-v1.h"

#include <QGuiApplication>
#include <QWaylandClientExtensionTemplate>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

namespace {

class XdgActivation : public QWaylandClientExtensionTemplate<XdgActivation>,
                      public QtWayland::xdg_activation_v1,
                      public Activation
{
public:
    // Version 1 is the only one.
    XdgActivation() : QWaylandClientExtensionTemplate<XdgActivation>(1) {}
    ~XdgActivation() override
    {
        if (isInitialized()) destroy();
    }

    bool available() const override { return isActive(); }

    bool activate(QWindow *window, const QString &token) override
    {
        if (!isActive() || !window || token.isEmpty()) return false;
        QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
        auto *surface = native ? static_cast<wl_surface *>(native->nativeResourceForWindow(
                                     QByteArrayLiteral("surface"), window))
                               : nullptr;
        if (!surface) return false;
        xdg_activation_v1::activate(token, surface);
        return true;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) Activation *lumora_wayland_activation()
{
    return new XdgActivation;
}
