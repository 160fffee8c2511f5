// The tray item, its menu and its panel window.
#include "ui/tray/Tray.h"

#include "session/Formats.h"
#include "session/Session.h"
#include "ui/Shell.h"
#include "ui/Switches.h"
#include "ui/Texts.h"
#include "ui/tray/StatusImage.h"
#include "ui/tray/StatusItem.h"
#include "ui/tray/XEmbed.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSurfaceFormat>

#include <algorithm>
#include <cstdlib>

#include <xcb/xcb.h>

namespace {

// Between a point inside the work area (the click, where the bar is not known) and the panel.
constexpr int gap = 4;

// Tells an X11 window manager how much of `window` is its shadow (_GTK_FRAME_EXTENTS: left,
// right, top, bottom), so that placing it, and keeping it inside the work area, goes by the
// panel's face and not by the window's edge 20 pixels further out.
void frameExtents(QWindow *window, int margin)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t *c = x11->connection();
    const char name[] = "_GTK_FRAME_EXTENTS";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom) return;
    const qreal ratio = window->devicePixelRatio();
    const quint32 m = quint32(qRound(margin * ratio));
    const quint32 extents[4] = {m, m, m, m};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom->atom,
                        XCB_ATOM_CARDINAL, 32, 4, extents);
    std::free(atom);
    xcb_flush(c);
}

} // namespace

bool Tray::available()
{
    return StatusItem::watched() || XEmbed::usable();
}

bool Tray::wayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

Tray::Tray(Session &session, QQmlEngine &qml, QObject *parent)
    : QObject(parent), s(session), engine(qml)
{
    facts.setSession(&s);
    Switches *switches = Switches::instance();
    connect(switches, &Switches::startAtLoginChanged, this, &Tray::refill);
    connect(switches, &Switches::alertsChanged, this, &Tray::refill);
    connect(&facts, &MenuPanelModel::changed, this, &Tray::refill);
    connect(&s, &Session::signedChanged, this, &Tray::refill);
    // The autostart entry may have been removed by hand since, a recent folder too: read again
    // before it is shown.
    connect(&entries, &TrayMenu::aboutToShow, &facts, &MenuPanelModel::reread);
    connect(&facts, &MenuPanelModel::recentChanged, this, &Tray::refill);
    connect(&entries, &TrayMenu::aboutToShow, this, &Tray::refill);
    refill();

    if (!StatusItem::watched()) xembed = XEmbed::make();
    if (!xembed) {
        sni = std::make_unique<StatusItem>(&entries);
        connect(sni.get(), &StatusItem::activated, this,
                [this](QPoint at, const QByteArray &token) {
                    toggle(at.isNull() ? QPoint() : logical(at), token);
                });
    } else {
        // An XEmbed tray: Qt's item, which knows where it sits, with a menu of Qt's own.
        xembed->clicked = [this] { toggle(); };
        xembed->menuOpening = [this] {
            facts.reread();
            refill();
        };
        refill();
    }
    connect(&s, &Session::meChanged, this, &Tray::redraw);
    connect(&s, &Session::signedChanged, this, &Tray::redraw);
    redraw();
}

Tray::~Tray() = default;

void Tray::refill()
{
    QList<TrayMenu::Entry> list;
    auto add = [&list](TrayMenu::Entry entry) { list.append(std::move(entry)); };
    // Ids by what an entry is: the actions and switches keep theirs whether the figures above
    // them are there or not.
    constexpr int figures = 100;
    if (s.isSigned()) {
        const Json &me = s.me();
        add({Texts::Ui::trayRemaining + Formats::roundedPercent(s.ratio()) + QStringLiteral(" · ") +
                 s.amount(me.n(QStringLiteral("credit"))) + Texts::Ui::creditsSuffix,
             false, false, -1, nullptr, figures});
        add({facts.today(), false, false, -1, nullptr, figures + 1});
        add({s.usable() ? Texts::Ui::launch : Texts::Ui::noQuota, s.usable(), false, -1,
             [this] { s.launch().runDesktop(); }, figures + 2});
        if (const QString folder = facts.recentFolder(); !folder.isEmpty())
            add({facts.recent(), s.usable(), false, -1,
                 [this, folder] { s.launch().terminalIn(folder); }, figures + 4});
        add({QString(), true, true, -1, nullptr, figures + 3});
    }
    add({Texts::Ui::openWindow, true, false, -1,
         [] { Shell::instance()->openWindow(QStringLiteral("main")); }, 1});
    // The user's two switches, read where they live each time.
    Switches *switches = Switches::instance();
    add({Texts::Ui::startAtLogin, true, false, switches->startAtLogin() ? 1 : 0,
         [switches] { switches->setStartAtLogin(!switches->startAtLogin()); }, 2});
    add({Texts::Ui::creditAlerts, true, false, switches->alerts() ? 1 : 0,
         [switches] { switches->setAlerts(!switches->alerts()); }, 3});
    add({QString(), true, true, -1, nullptr, 4});
    add({Texts::Ui::quit, true, false, -1, [] { Shell::instance()->quit(); }, 5});
    entries.setEntries(list);

    if (xembed) xembed->setEntries(entries.entries());
}

QString Tray::toolTip() const
{
    return s.isSigned() ? Formats::roundedPercent(s.ratio()) : QString();
}

void Tray::redraw()
{
    const double ratio = s.ratio();
    const bool signedIn = s.isSigned();
    if (drawn && ratio == shownRatio && signedIn == shownSigned) return;
    drawn = true;
    shownRatio = ratio;
    shownSigned = signedIn;
    refill();

    // One square per slot size, each drawn for its size; the host takes the one that fits.
    QList<QImage> squares;
    for (int size : traySizes())
        squares += trayImage(ratio, signedIn, size);
    if (sni) {
        sni->setIcon(squares);
        sni->setToolTip(toolTip());
        return;
    }
    // What the image says, for screen readers and as the hover text.
    xembed->setPicture(squares, signedIn ? toolTip() : QStringLiteral("Lumora"));
}

QPoint Tray::logical(QPoint devicePixels) const
{
    // The host reports the screen's pixels; the windows are placed in device-independent ones.
    for (QScreen *screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        const QRect native(screen->geometry().topLeft(), screen->geometry().size() * ratio);
        if (native.contains(devicePixels))
            return native.topLeft() + (devicePixels - native.topLeft()) / ratio;
    }
    return devicePixels;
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
    // Shown through the shell like every window, so that an activation token reaches it.
    Shell::instance()->adopt(w);
    w->installEventFilter(this);
    connect(w, &QWindow::activeChanged, this, [this] {
        if (window->isActive() || !window->isVisible()) return;
        // While it holds the pointer (X11) a click outside has closed it already; what is left
        // is the focus going to another of our windows ("打开主窗口"). A loss of the focus to
        // nothing is no reason: X reports a change of focus within the window as a loss first.
        if (grabbed && !QGuiApplication::focusWindow()) return;
        hidePanel();
        sinceBlur.start();
    });
    connect(w, &QWindow::heightChanged, this, [this] {
        if (window->isVisible()) position();
    });
    return w;
}

bool Tray::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window.get()) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            hidePanel();
            return true;
        }
        break;
    case QEvent::Expose:
        // Under X11 the panel holds the pointer while it is open, as a menu does, so that a
        // click anywhere outside it (the bare desktop too, which takes no focus) reaches it.
        if (window->isExposed() && !wayland() && !grabbed)
            grabbed = window->setMouseGrabEnabled(true);
        break;
    case QEvent::MouseButtonPress: {
        const int margin = window->property("margin").toInt();
        const QRect inside =
            QRect(QPoint(), window->size()).adjusted(margin, margin, -margin, -margin);
        if (!inside.contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            hidePanel();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void Tray::toggle(QPoint at, const QByteArray &token)
{
    QQuickWindow *w = panel();
    if (w->isVisible()) {
        hidePanel();
    } else if (sinceBlur.isValid() && sinceBlur.elapsed() < blurClick.count()) {
        sinceBlur.invalidate();
    } else {
        // Where the panel belongs: at the item where the tray says where it is (XEmbed), at the
        // point of the click the host reports, or, from a host that does not say, where the
        // pointer is (Wayland keeps that from clients; the compositor places the panel there).
        if (xembed && xembed->geometry().isValid())
            anchor = xembed->geometry();
        else if (!at.isNull())
            anchor = QRect(at, QSize(1, 1));
        else
            anchor = wayland() ? QRect() : QRect(QCursor::pos(), QSize(1, 1));
        showPanel(token);
    }
}

void Tray::showPanel(const QByteArray &token)
{
    QQuickWindow *w = panel();
    sinceBlur.invalidate();
    position();
    Shell::instance()->openWindow(w->objectName(), QString::fromUtf8(token));
}

void Tray::hidePanel()
{
    if (!window) return;
    if (grabbed) window->setMouseGrabEnabled(false);
    grabbed = false;
    window->hide();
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
    if (margin > 0) frameExtents(window.get(), margin);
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
    if (wayland()) return true;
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
    if (!at.isValid()) {
        r.moveCenter(area.center());
    } else if (at.right() < area.left() || at.left() > area.right()) {
        // In a bar at the left or right edge: the face against the bar, level with the item.
        r.moveTo(at.right() < area.left() ? area.left() : area.right() + 1 - size.width(),
                 at.y() + (at.height() - size.height()) / 2);
    } else if (at.bottom() < area.top() || at.top() > area.bottom()) {
        // In a bar at the top or bottom edge: the face against the bar, centred on the item.
        r.moveTo(at.x() + (at.width() - size.width()) / 2,
                 at.bottom() < area.top() ? area.top() : area.bottom() + 1 - size.height());
    } else {
        // Inside the work area (a bar that keeps no room of its own, or only the point of the
        // click): the panel opens away from the nearer edge, a little off the point.
        const bool top = at.center().y() < area.center().y();
        r.moveTo(at.x() + (at.width() - size.width()) / 2,
                 top ? at.bottom() + 1 + gap : at.top() - gap - size.height());
    }
    const int x = std::max(area.left(), std::min(r.left(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(r.top(), area.bottom() + 1 - size.height()));
    r.moveTo(x, y);
    return r;
}
