// The application shell: session, engine, main window and close policy.
#include "app/LumoraApp.h"

#include "app/Notifier.h"
#include "app/Texts.h"
#include "app/TrayHost.h"

#include "session/Session.h"
#include "ui/Shell.h"
#include "ui/Switches.h"
#include "ui/art/Brand.h"
#include "ui/art/Carousel.h"
#include "ui/controls/Symbols.h"
#include "ui/controls/Type.h"
#include "ui/tray/Tray.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibrary>
#include <QLibraryInfo>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QThreadPool>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)

namespace {

// The Qt Quick modules the welcome page imports, below Qt's QML folder. The QML engine loads
// their plugins one after another while it makes the window; loaded here ahead on another
// thread, their relocation overlaps the engine's other set-up work. A plugin missing here is
// simply loaded, or missed, by the engine as usual. (The controls style, which only the
// signed-in layout and the dialogs import, is left to the engine after the first frame.)
const char *const modulePlugins[] = {
    "QtQuick/Templates/libqtquicktemplates2plugin.so",
    "QtQuick/Shapes/libqmlshapesplugin.so",
};

void preload()
{
    const QString root = QLibraryInfo::path(QLibraryInfo::QmlImportsPath) + u'/';
    for (const char *plugin : modulePlugins) {
        QLibrary library(root + QLatin1String(plugin));
        // Kept loaded: the engine's own load of the same file then finds it in place.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        library.load();
    }
}

} // namespace

LumoraApp::LumoraApp() : LumoraApp(nullptr) {}

LumoraApp::LumoraApp(std::unique_ptr<Session> session)
{
    // First, as it may refuse the start (nothing runs beside it yet).
    s = session ? std::move(session) : Session::fromSettings();
    // Checkout pages open in the user's default browser.
    s->payment().opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // "保持登录": the sign-in kept from an earlier run, if the user asked for one (also at a start
    // into the tray at login: signed in without a window).
    s->keep()->resume();

    // Work the first frame needs that can run beside the engine's set-up: the module plugins,
    // the fonts, and the decoding of the brand image (the mark on the welcome page draws it) and
    // of the model marks (the orb's carousel shows the first).
    QThreadPool::globalInstance()->start(preload);
    QThreadPool::globalInstance()->start([] { BrandAsset::image(); });
    QThreadPool::globalInstance()->start([] { FeaturedModel::marks(); });
    // The font database (thread-safe) reads the desktop's fonts once, and the symbol font joins.
    QThreadPool::globalInstance()->start([] {
        QFontDatabase::families();
        Symbols::family();
    });

    // Both windows are drawn light with the accent as tint, whatever the desktop's appearance.
    Shell::applyLook();
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Closing the main window is decided by Shell::closed(), not by Qt's last-window rule.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Under Wayland the compositor's activation is bound now, so that it is there by the time a
    // token comes (the binding completes once the event loop runs).
    Shell::instance()->waylandActivation();

    qml = std::make_unique<QQmlApplicationEngine>();
    Shell::prepare(qml.get());
    qml->setInitialProperties({{QStringLiteral("s"), QVariant::fromValue(s.get())}});
    qml->load(QUrl(QStringLiteral("qrc:/qt/qml/Lumora/MainWindow.qml")));
    if (qml->rootObjects().isEmpty() ||
        !(main = qobject_cast<QQuickWindow *>(qml->rootObjects().constFirst()))) {
        QThreadPool::globalInstance()->waitForDone();
        throw Broken{QString::fromUtf8(Texts::App::noMainWindow)};
    }

    // The package is broken without its brand image: stop before anything is shown (this
    // waits for the decoding started above).
    BrandAsset::image();

    // Once the first frame is on screen, the window makes what that frame did not show, and
    // the tray item comes: where the desktop shows tray items, the program lives on in the tray.
    connect(
        main, &QQuickWindow::frameSwapped, this,
        [this] {
            main->setProperty("settled", true);
            if (!trayItem && Tray::available()) setTray(std::make_unique<Tray>(*s, *qml));
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));

    // What the user's switches could not write is told with the session's notice.
    connect(Switches::instance(), &Switches::saved, s.get(), &Session::unsaved);

    // The account's notifications; their "充值" shows the wallet page.
    accountNotifier = std::make_unique<Notifier>(
        *s, [this] { return main && main->isActive(); },
        [] { return Switches::instance()->alerts(); });
    connect(accountNotifier.get(), &Notifier::actionChosen, this, &LumoraApp::activate);

    // What the window draws, it reads from the font files: a little after its frames, and when
    // it hides, the program lets go of those files' pages (Type::releaseFontFiles). While
    // nothing is drawn the timer stays still.
    fontRelease.setSingleShot(true);
    fontRelease.setInterval(2000);
    connect(&fontRelease, &QTimer::timeout, this, &Type::releaseFontFiles);
    connect(main, &QQuickWindow::frameSwapped, &fontRelease, [this] {
        if (!fontRelease.isActive()) fontRelease.start();
    });
    connect(main, &QWindow::visibleChanged, this, [](bool shown) {
        if (!shown) Type::releaseFontFiles();
    });
}

LumoraApp::~LumoraApp()
{
    // The views go before the session they read.
    waiting.reset();
    accountNotifier.reset();
    trayItem.reset();
    qml.reset();
}

void LumoraApp::showWindow(const QString &token)
{
    Shell::instance()->openWindow(main->objectName(), token);
}

void LumoraApp::setTray(std::unique_ptr<QObject> item)
{
    trayItem = std::move(item);
    Shell::instance()->setTray(trayItem != nullptr);
}

void LumoraApp::activate(const QString &action, const QString &token)
{
    if (action == Notifier::walletAction && s->isSigned()) s->setPage(Session::Page::Wallet);
    showWindow(token);
}

void LumoraApp::startInBackground(std::chrono::milliseconds trayWait)
{
    // Where the desktop shows tray items the program lives there; where it cannot say (no
    // session bus) Qt's own look decides; otherwise the panel may still be on its way.
    const auto inTray = [this] {
        if (!trayItem && Tray::available()) setTray(std::make_unique<Tray>(*s, *qml));
        if (!trayItem) showWindow();
    };
    if (TrayHost::present() || !QDBusConnection::sessionBus().isConnected()) {
        inTray();
        return;
    }
    waiting = std::make_unique<TrayHost>(trayWait, [this, inTray](bool found) {
        // A window asked for meanwhile (a later start) stays; the tray comes beside it.
        if (found)
            inTray();
        else
            showWindow();
        QTimer::singleShot(0, this, [this] { waiting.reset(); });
    });
}

int LumoraApp::exec(bool background, std::chrono::milliseconds trayWait, const QString &token)
{
    if (background)
        startInBackground(trayWait);
    else
        showWindow(token);
    return QGuiApplication::exec();
}
