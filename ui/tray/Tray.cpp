// The tray item and its panel window.
#include "ui/tray/Tray.h"

#include "session/Formats.h"
#include "session/Session.h"
#include "ui/Portal.h"
#include "ui/Shell.h"
#include "ui/Switches.h"
#include "ui/tray/StatusImage.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSurfaceFormat>

#include <algorithm>
#include <cstdlib>

#include <xcb/xcb.h>

namespace {

// Between the item and the panel, in points.
constexpr int gap = 4;

// The desktop's panels are dark on most Linux desktops (GNOME's top bar whatever the theme, Xfce,
// Cinnamon, LXQt), so the image is white unless the desktop says it prefers light, which KDE
// Plasma and recent GNOME follow with light panels. The application's own palette says nothing
// here: it is always light, whatever the desktop looks like.
QColor inkFor(Portal::Scheme scheme)
{
    return scheme == Portal::Scheme::Light ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

bool Tray::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

Tray::Tray(Session &session, QQmlEngine &qml, QObject *parent)
    : QObject(parent), s(session), engine(qml), context(std::make_unique<QMenu>()),
      icon(std::make_unique<QSystemTrayIcon>())
{
    QAction *open = context->addAction(QStringLiteral("打开主窗口"));
    connect(open, &QAction::triggered, this,
            [] { Shell::instance()->openWindow(QStringLiteral("relay")); });
    // The user's two switches, read back each time the menu opens.
    Switches *switches = Switches::instance();
    QAction *start = context->addAction(QStringLiteral("登录时启动"));
    QAction *alerts = context->addAction(QStringLiteral("余额提醒"));
    for (QAction *toggle : {start, alerts})
        toggle->setCheckable(true);
    auto show = [start, alerts, switches] {
        start->setChecked(switches->startAtLogin());
        alerts->setChecked(switches->alerts());
    };
    show();
    connect(switches, &Switches::startAtLoginChanged, this, show);
    connect(switches, &Switches::alertsChanged, this, show);
    connect(context.get(), &QMenu::aboutToShow, this, show);
    connect(start, &QAction::triggered, this,
            [switches](bool on) { switches->setStartAtLogin(on); });
    connect(alerts, &QAction::triggered, this, [switches](bool on) { switches->setAlerts(on); });
    context->addSeparator();
    QAction *quit = context->addAction(QStringLiteral("退出 Lumora"));
    connect(quit, &QAction::triggered, this, [] { Shell::instance()->quit(); });
    icon->setContextMenu(context.get());

    connect(icon.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger) toggle();
            });
    connect(&s, &Session::meChanged, this, &Tray::redraw);
    connect(&s, &Session::signedChanged, this, &Tray::redraw);

    // The first image is drawn at once and redrawn when the portal's answer differs.
    Portal *portal = Portal::instance();
    colour = inkFor(portal->colorScheme());
    connect(portal, &Portal::colorSchemeChanged, this,
            [this, portal] { setInk(inkFor(portal->colorScheme())); });

    redraw();
    icon->show();
}

Tray::~Tray()
{
    icon->hide();
}

void Tray::setInk(const QColor &value)
{
    if (value == colour) return;
    colour = value;
    drawn = false;
    redraw();
}

void Tray::redraw()
{
    const double ratio = s.ratio();
    const bool signedIn = s.isSigned();
    if (drawn && ratio == shownRatio && signedIn == shownSigned) return;
    drawn = true;
    shownRatio = ratio;
    shownSigned = signedIn;

    // Two resolutions; the status area picks the one that suits its scale.
    QIcon image;
    for (qreal scale : {1.0, 2.0}) {
        QImage picture = inked(menuBarImage(ratio, signedIn, scale), colour);
        picture.setDevicePixelRatio(1);
        image.addPixmap(QPixmap::fromImage(picture));
    }
    icon->setIcon(image);
    // What the image says, for screen readers and as the hover text.
    icon->setToolTip(signedIn ? Formats::roundedPercent(ratio) : QStringLiteral("Lumora"));
}

QQuickWindow *Tray::panel()
{
    if (window) return window.get();
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Lumora/MenuPanel.qml")));
    const bool shadow = composited();
    QObject *made = component.createWithInitialProperties(
        {{QStringLiteral("s"), QVariant::fromValue<QObject *>(&s)},
         {QStringLiteral("shadow"), shadow}});
    auto *w = qobject_cast<QQuickWindow *>(made);
    if (!w) qFatal("MenuPanel: %s", qPrintable(component.errorString()));
    if (shadow) {
        // A translucent window needs an alpha channel from the start.
        QSurfaceFormat format = w->format();
        format.setAlphaBufferSize(8);
        w->setFormat(format);
    }
    window.reset(w);
    connect(w, &QWindow::activeChanged, this, [this] {
        if (!window->isActive() && window->isVisible()) {
            hidePanel();
            sinceBlur.start();
        }
    });
    connect(w, &QWindow::heightChanged, this, [this] {
        if (window->isVisible()) position();
    });
    return w;
}

void Tray::toggle()
{
    QQuickWindow *w = panel();
    if (w->isVisible())
        hidePanel();
    else if (sinceBlur.isValid() && sinceBlur.elapsed() < blurClick.count())
        sinceBlur.invalidate();
    else
        showPanel();
}

void Tray::showPanel()
{
    QQuickWindow *w = panel();
    sinceBlur.invalidate();
    // Where the panel belongs: at the item where the tray says where it is (XEmbed); under a
    // StatusNotifierItem Qt keeps neither the item's place nor the point the host reports, so
    // the panel opens where the pointer is, the click that opened it.
    const QRect item = icon->geometry();
    anchor = item.isValid() ? item : QRect(QCursor::pos(), QSize(1, 1));
    position();
    w->show();
    w->raise();
    w->requestActivate();
}

void Tray::hidePanel()
{
    if (window) window->hide();
}

QScreen *Tray::screen() const
{
    if (anchor.isValid())
        if (QScreen *found = QGuiApplication::screenAt(anchor.center())) return found;
    return QGuiApplication::primaryScreen();
}

void Tray::position()
{
    QScreen *where = screen();
    if (!where) return;
    window->setScreen(where);
    // The panel itself is placed; the room for its shadow lies around it.
    const int margin = window->property("margin").toInt();
    const QSize face = window->size() - QSize(2 * margin, 2 * margin);
    window->setPosition(place(face, anchor, where->availableGeometry()).topLeft() -
                        QPoint(margin, margin));
}

QRect Tray::face() const
{
    if (!window) return {};
    const int margin = window->property("margin").toInt();
    return window->geometry().adjusted(margin, margin, -margin, -margin);
}

bool Tray::composited()
{
    // A Wayland compositor always composites; on X11 a compositing manager owns the selection
    // _NET_WM_CM_S<screen> (one X screen here: Qt opens the display's default one, 0).
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return true;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t *c = x11->connection();
    const char name[] = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!owner) return false;
    const bool found = owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return found;
}

QRect Tray::place(const QSize &size, const QRect &at, const QRect &area)
{
    QRect r(QPoint(), size);
    if (at.isValid()) {
        // The item sits in a panel at the top or the bottom edge: the panel opens away from it.
        const bool top = at.center().y() < area.center().y();
        r.moveTo(at.x() + (at.width() - size.width()) / 2,
                 top ? at.bottom() + 1 + gap : at.top() - gap - size.height());
    } else {
        r.moveCenter(area.center());
    }
    const int x = std::max(area.left(), std::min(r.left(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(r.top(), area.bottom() + 1 - size.height()));
    r.moveTo(x, y);
    return r;
}
