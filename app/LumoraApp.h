// The application shell: the one Session for the life of the process, the QML engine, the main
// window "relay" and the tray item where the desktop shows one. Created by the application
// library's entry once a QApplication exists; runs until the user quits.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <memory>

class QQmlApplicationEngine;
class Session;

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
    ~LumoraApp() override;

    Session &session() const { return *s; }
    QQmlApplicationEngine &engine() const { return *qml; }
    QQuickWindow *window() const { return main; }

    // Opens the main window, or brings it forward when it is already open; there is only one.
    void showWindow();

    // The tray item with the credit gauge. While one is set, closing the main window only
    // hides it and the program lives on in the tray; without one, closing the window quits.
    void setTray(std::unique_ptr<QObject> item);
    QObject *tray() const { return trayItem.get(); }

    // Shows the main window and runs the event loop until the user quits.
    int exec();

private:
    std::unique_ptr<Session> s;
    std::unique_ptr<QQmlApplicationEngine> qml;
    QPointer<QQuickWindow> main;
    std::unique_ptr<QObject> trayItem;
    QTimer fontRelease;
};
