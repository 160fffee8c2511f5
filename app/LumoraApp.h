// The application shell: the one Session for the life of the process, the QML engine, the main
// window (object name "main") and the tray item where the desktop shows one. Created by the
// application library's entry once the application object exists; runs until the user quits.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <memory>

class Notifier;
class QQmlApplicationEngine;
class Session;
class TrayHost;

class LumoraApp : public QObject
{
    Q_OBJECT

public:
    // What stops a start whose installation lacks a part it needs: one line for stderr.
    struct Broken
    {
        QString text;
    };

    // Creates the session from the installed settings (throws Settings::Error or Issue when the
    // relay endpoint is missing or refused) and the main window, still hidden (throws Broken
    // when the window cannot be loaded). The tray item
    // follows the window's first frame, so that nothing of it delays that frame.
    LumoraApp();
    // The same with `session` in place of the installed settings' one (tests).
    explicit LumoraApp(std::unique_ptr<Session> session);
    ~LumoraApp() override;

    Session &session() const { return *s; }
    QQmlApplicationEngine &engine() const { return *qml; }
    QQuickWindow *window() const { return main; }

    // Opens the main window, or brings it forward when it is already open; there is only one.
    // `token` is the desktop's activation token for it, where one came (Shell::openWindow).
    void showWindow(const QString &token = QString());

    // What a later start or a notification asks for: the window (an empty action), or the window
    // on the wallet page ("wallet"; signed out it shows the sign-in page as ever), brought forward
    // with the activation token that came with the request.
    void activate(const QString &action, const QString &token = QString());

    // The account's notifications.
    Notifier &notifier() const { return *accountNotifier; }

    // The tray item with the credit gauge. While one is set, closing the main window only
    // hides it and the program lives on in the tray; without one, closing the window quits.
    void setTray(std::unique_ptr<QObject> item);
    QObject *tray() const { return trayItem.get(); }

    // Shows the main window and runs the event loop until the user quits. In the background (a
    // start at login) the program starts in the tray without its window; where no tray host is
    // there yet it waits up to `trayWait` for one before it shows the window after all.
    // `token` is the activation token the launcher gave this start, for the window's first showing.
    int exec(bool background = false, std::chrono::milliseconds trayWait = std::chrono::seconds(10),
             const QString &token = QString());
    // The start in the background alone, for exec() and tests.
    void startInBackground(std::chrono::milliseconds trayWait);

private:
    std::unique_ptr<Session> s;
    std::unique_ptr<QQmlApplicationEngine> qml;
    QPointer<QQuickWindow> main;
    std::unique_ptr<QObject> trayItem;
    std::unique_ptr<Notifier> accountNotifier;
    std::unique_ptr<TrayHost> waiting; // a background start waiting for the tray
    QTimer fontRelease;
};
