// The windows of the application as the views see them: opening or raising a window by its
// identifier (the main window is "main"), what closing the main window does, and quitting.
//
// Bringing a window forward takes the desktop's activation token where one came with the request
// (a later start, a notification's action, a click on the tray item): under Wayland only a window
// activated with the compositor's token is raised and un-minimised (ui/wayland/Activation.h).
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class Activation;
class QJSEngine;
class QQmlEngine;

class Shell : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool tray READ tray NOTIFY trayChanged)
    Q_PROPERTY(Qt::WindowFlags framelessWindow READ framelessWindow CONSTANT)
    Q_PROPERTY(Qt::ShortcutContext applicationShortcut READ applicationShortcut CONSTANT)

public:
    static Shell *instance();

    // The application's look, set once before any window: Noto Sans CJK SC as the system font and
    // a light palette whatever the desktop's appearance, with the accent (black) as tint.
    static void applyLook();
    // Makes the module "Lumora" importable in `engine` (its files live under qrc:/qt/qml/), and
    // has its items tell assistive technology their real state (ScreenReader.h).
    static void prepare(QQmlEngine *engine);
    static Shell *create(QQmlEngine *, QJSEngine *);

    // A tray item exists: closing the main window hides it and the program lives on in the tray.
    bool tray() const { return hasTray; }
    void setTray(bool on);

    // The flags of a top-level window without a title bar (the main window), and the context of
    // a shortcut that works in every window. Named here rather than in QML: the first look-up of
    // a name in the Qt namespace from QML has the namespace's whole table of names built, some
    // 4 ms before the first frame.
    static Qt::WindowFlags framelessWindow() { return Qt::Window | Qt::FramelessWindowHint; }
    static Qt::ShortcutContext applicationShortcut() { return Qt::ApplicationShortcut; }

    // Makes `window` reachable by its identifier, its object name. A window with a `natural` size
    // (QSizeF) and a `fit` property is kept fitted to its screen: `fit` is set to fit(natural, the
    // screen's available area) now and whenever the window moves to another screen or that area
    // changes.
    Q_INVOKABLE void adopt(QWindow *window);

    // The factor by which a window of `natural` points is drawn so that it fits within
    // `available` (points): 1 wherever that size fits, else the largest factor below 1 at which
    // it does, its content scaled as a whole rather than cut or laid out anew.
    static double fit(const QSizeF &natural, const QRectF &available);
    QWindow *window(const QString &id) const;

    // Shows the window named `id` if it is hidden or minimised and brings it forward; never makes
    // a second one. Returns false when no such window exists. `token` is the desktop's activation
    // token for this request (XDG_ACTIVATION_TOKEN of a launch, the platform data of a later
    // start, a notification server's ActivationToken, a tray host's ProvideXdgActivationToken);
    // without one the token offered last (offerToken) is used, if any. Under Wayland, with no
    // token at all, Qt asks the compositor for one from the window's last input, which compositors
    // honour only while the program has the focus; where the compositor has no activation at all
    // the window is only shown.
    Q_INVOKABLE bool openWindow(const QString &id, const QString &token = QString());

    // Keeps `token` for the next openWindow without a token of its own: what a tray host hands
    // over (ProvideXdgActivationToken) just before the click whose handler, or the panel's button,
    // then opens a window. A newer token replaces an older one; each is used once.
    void offerToken(const QString &token);

    // Runs on Qt's wayland platform with the compositor's activation bound (the module loaded and
    // the global found). Loaded on the first use after the event loop has started.
    bool waylandActivation();

    // The main window was closed by the user: the program ends unless it lives on in a tray.
    Q_INVOKABLE void closed();

    Q_INVOKABLE void quit();

signals:
    void trayChanged();

private:
    Shell() = default;

    void keepFitted(QWindow *w);
    // Hands `token` to the compositor for `w` once `w` has a mapped surface.
    void activate(QWindow *w, const QString &token);
    Activation *activation();

    bool hasTray = false;
    QHash<QString, QPointer<QWindow>> windows;
    QString offered;
    bool loaded = false;
    Activation *wayland = nullptr; // lives as long as the process
};
