// Bringing a window forward under Wayland, where a client may not raise its own window: it hands
// the compositor an activation token (xdg-activation-v1) that the compositor made for a real click
// or key press, and the compositor raises, un-minimises and focuses the window if it accepts it.
// Qt 6.4 neither takes such a token through public API nor reads XDG_ACTIVATION_TOKEN, so the
// protocol is bound here through Qt's public client-extension API. This lives in a module of its
// own (liblumora-wayland.so beside the application library), loaded only when the program runs
// on Qt's wayland platform: an X11 start maps nothing of Qt's Wayland client.
#pragma once

#include <QString>

class QWindow;

class Activation
{
public:
    virtual ~Activation() = default;

    // The compositor offers xdg-activation-v1 (known once the event loop has run after the
    // module was loaded).
    virtual bool available() const = 0;
    // Hands `token` to the compositor for the surface of `window`, which must have one (created
    // and shown); false when the compositor has no activation or the window no surface.
    virtual bool activate(QWindow *window, const QString &token) = 0;
    // Asks the compositor for a token for the latest input that `from` (the window that had it,
    // e.g. the panel whose button was clicked) received, and hands it on for `window`. Compositors
    // grant such a token only while `from` has that input (mutter: the keyboard focus, or the
    // pointer button's press); false when the input or the surfaces are unknown.
    virtual bool activateFrom(QWindow *window, QWindow *from) = 0;
};

// The module's one entry: a new Activation bound to the application's Wayland display.
extern "C" Activation *lumora_wayland_activation();
using ActivationEntry = Activation *(*)();
