// The application shell: session, engine, main window and close policy.
#include "LumoraApp.h"

#include "Brand.h"
#include "Session.h"
#include "Shell.h"
#include "Tray.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

LumoraApp::LumoraApp()
{
    // Both windows are drawn light with the accent as tint, whatever the desktop's appearance.
    Shell::applyLook();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Closing the main window is decided by Shell::closed(), not by Qt's last-window rule.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // The package is broken without its brand image: stop before anything is shown.
    BrandAsset::image();

    s = Session::fromSettings();

    qml = std::make_unique<QQmlApplicationEngine>();
    Shell::prepare(qml.get());
    qml->setInitialProperties({{QStringLiteral("s"), QVariant::fromValue(s.get())}});
    qml->load(QUrl(QStringLiteral("qrc:/qt/qml/Lumora/MainWindow.qml")));
    if (qml->rootObjects().isEmpty() ||
        !(main = qobject_cast<QQuickWindow *>(qml->rootObjects().constFirst()))) {
        std::fputs("Lumora: the main window cannot be loaded.\n", stderr);
        std::exit(2);
    }

    // Once the first frame is on screen, the window makes what that frame did not show, and
    // the tray item comes: where the desktop shows tray items, the program lives on in the tray.
    connect(
        main, &QQuickWindow::frameSwapped, this,
        [this] {
            main->setProperty("settled", true);
            if (!trayItem && Tray::available()) setTray(std::make_unique<Tray>(*s, *qml));
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

LumoraApp::~LumoraApp()
{
    // The views go before the session they read.
    trayItem.reset();
    qml.reset();
}

void LumoraApp::showWindow()
{
    Shell::instance()->openWindow(main->objectName());
}

void LumoraApp::setTray(std::unique_ptr<QObject> item)
{
    trayItem = std::move(item);
    Shell::instance()->setTray(trayItem != nullptr);
}

int LumoraApp::exec()
{
    showWindow();
    return QGuiApplication::exec();
}
