// The windows of the application as the views see them: opening or raising a window by its
// identifier (the main window is "relay"), what closing the main window does, and quitting.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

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

    // Makes `window` reachable by its identifier, its object name.
    Q_INVOKABLE void adopt(QWindow *window);
    QWindow *window(const QString &id) const;

    // Shows the window named `id` if it is hidden or minimised and brings it forward; never makes
    // a second one. `token` is the activation token that came with the request (a launcher's,
    // a notification server's or a tray host's), for a compositor that raises a window only
    // with one; empty without one. Returns false when no such window exists.
    Q_INVOKABLE bool openWindow(const QString &id, const QByteArray &token = {});

    // The main window was closed by the user: the program ends unless it lives on in a tray.
    Q_INVOKABLE void closed();

    Q_INVOKABLE void quit();

signals:
    void trayChanged();

private:
    Shell() = default;

    bool hasTray = false;
    QHash<QString, QPointer<QWindow>> windows;
};
