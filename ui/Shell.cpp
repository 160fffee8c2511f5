// Window identifiers, close policy and quitting.
#include "ui/Shell.h"

#include "ui/controls/ScreenReader.h"
#include "ui/wayland/Activation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QLibrary>
#include <QPalette>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

#include <dlfcn.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Where liblumora-wayland.so is: beside the application library that holds this code, or, for a
// program that has this code built in, in the installed layout's lib/lumora beside its bin/.
QStringList moduleFolders()
{
    QStringList folders;
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&moduleFolders), &info) && info.dli_fname)
        folders << QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    folders << QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/lumora");
    return folders;
}

} // namespace

Shell *Shell::instance()
{
    static Shell *one = new Shell;
    return one;
}

Shell *Shell::create(QQmlEngine *, QJSEngine *)
{
    Shell *one = instance();
    QQmlEngine::setObjectOwnership(one, QQmlEngine::CppOwnership);
    return one;
}

void Shell::applyLook()
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(13);
    font.setStyleStrategy(QFont::PreferAntialias);
    QGuiApplication::setFont(font);

    const QColor ink(0, 0, 0), paper(255, 255, 255), mute(110, 110, 110), field(247, 247, 247);
    QPalette light;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        light.setColor(group, QPalette::Window, paper);
        light.setColor(group, QPalette::WindowText, ink);
        light.setColor(group, QPalette::Base, paper);
        light.setColor(group, QPalette::AlternateBase, field);
        light.setColor(group, QPalette::Text, ink);
        light.setColor(group, QPalette::Button, paper);
        light.setColor(group, QPalette::ButtonText, ink);
        light.setColor(group, QPalette::BrightText, paper);
        light.setColor(group, QPalette::Highlight, ink);
        light.setColor(group, QPalette::HighlightedText, paper);
        light.setColor(group, QPalette::Link, ink);
        light.setColor(group, QPalette::PlaceholderText, mute);
        light.setColor(group, QPalette::ToolTipBase, paper);
        light.setColor(group, QPalette::ToolTipText, ink);
        light.setColor(group, QPalette::Light, paper);
        light.setColor(group, QPalette::Midlight, field);
        light.setColor(group, QPalette::Mid, QColor(227, 227, 227));
        light.setColor(group, QPalette::Dark, mute);
        light.setColor(group, QPalette::Shadow, ink);
    }
    light.setColor(QPalette::Disabled, QPalette::WindowText, mute);
    light.setColor(QPalette::Disabled, QPalette::Text, mute);
    light.setColor(QPalette::Disabled, QPalette::ButtonText, mute);
    QGuiApplication::setPalette(light);
}

void Shell::prepare(QQmlEngine *engine)
{
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    ScreenReader::install();
}

void Shell::setTray(bool on)
{
    if (on == hasTray) return;
    hasTray = on;
    emit trayChanged();
}

void Shell::adopt(QWindow *window)
{
    if (!window) return;
    if (!window->objectName().isEmpty()) windows.insert(window->objectName(), window);
    if (window->property("natural").isValid() && window->property("fit").isValid())
        keepFitted(window);
}

double Shell::fit(const QSizeF &natural, const QRectF &available)
{
    if (natural.isEmpty() || available.isEmpty()) return 1;
    return std::min(
        {1.0, available.width() / natural.width(), available.height() / natural.height()});
}

void Shell::keepFitted(QWindow *w)
{
    const auto refit = [w] {
        if (QScreen *screen = w->screen())
            w->setProperty("fit",
                           fit(w->property("natural").toSizeF(), screen->availableGeometry()));
    };
    // The screen's area can change while the window is on it (a panel added, a new scale).
    auto watched = std::make_shared<QMetaObject::Connection>();
    const auto follow = [w, refit, watched](QScreen *screen) {
        disconnect(*watched);
        refit();
        if (screen) *watched = connect(screen, &QScreen::availableGeometryChanged, w, refit);
    };
    connect(w, &QWindow::screenChanged, w, follow);
    follow(w->screen());
}

QWindow *Shell::window(const QString &id) const
{
    return windows.value(id);
}

void Shell::offerToken(const QString &token)
{
    offered = token;
}

Activation *Shell::activation()
{
    if (loaded) return wayland;
    loaded = true;
    if (QGuiApplication::platformName() != QLatin1String("wayland")) return nullptr;
    for (const QString &folder : moduleFolders()) {
        QLibrary module(QDir(folder).filePath(QStringLiteral("liblumora-wayland.so")));
        if (!module.load()) continue;
        if (auto entry =
                reinterpret_cast<ActivationEntry>(module.resolve("lumora_wayland_activation")))
            wayland = entry();
        break;
    }
    return wayland;
}

bool Shell::waylandActivation()
{
    Activation *a = activation();
    return a && a->available();
}

bool Shell::openWindow(const QString &id, const QString &token)
{
    QWindow *w = window(id);
    if (!w) return false;
    const QString use = token.isEmpty() ? std::exchange(offered, QString()) : token;
    offered.clear();
    const bool hidden = !w->isVisible();
    if (w->windowState() & Qt::WindowMinimized)
        w->showNormal();
    else
        w->show();
    w->raise();
    if (QGuiApplication::platformName() != QLatin1String("wayland")) {
        // X11 lets a window ask for the focus itself; the window manager decides.
        w->requestActivate();
        return true;
    }
    // A window shown just now has no mapped surface until its first frame is on screen.
    auto *quick = qobject_cast<QQuickWindow *>(w);
    if (hidden && quick) {
        connect(
            quick, &QQuickWindow::frameSwapped, quick, [this, quick, use] { activate(quick, use); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    } else {
        activate(w, use);
    }
    return true;
}

void Shell::activate(QWindow *w, const QString &token)
{
    Activation *a = activation();
    if (!a || !a->available()) return; // a compositor without activation: shown is all there is
    if (!token.isEmpty() && a->activate(w, token)) return;
    // No token of the desktop's: while another of our windows has the focus (a click in the
    // panel), a token asked for with that window's input is one the compositor honours (mutter
    // checks the token's surface and the serial of the button's press, which Qt's own request for
    // the window to raise does not give it). Without our focus there is nothing to ask with: a
    // token would be refused or ignored, and Qt would say so on stderr.
    if (QWindow *from = QGuiApplication::focusWindow()) {
        if (from != w && a->activateFrom(w, from)) return;
        w->requestActivate();
    }
}

void Shell::closed()
{
    if (!hasTray) quit();
}

void Shell::quit()
{
    QCoreApplication::quit();
}
