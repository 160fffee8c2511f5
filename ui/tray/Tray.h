// The tray item: the square credit gauge in the desktop's status area (a StatusNotifierItem of our
// own where the desktop has a watcher, Qt's XEmbed item in a tray without one, see XEmbed.h), a
// click that toggles the menu panel, and a menu that carries what a glance needs for hosts that
// open it on the first click (GNOME): the remaining credit and its share, today's spend, "启动
// Codex", the most recent project folder ("在 <name> 中打开终端"), "打开主窗口", the switches
// "登录时启动" and "余额提醒", and "退出 Lumora". Where the
// desktop shows no tray item at all the program has none and lives in its main window alone.
//
// The panel under X11 opens at the item, its face against the edge of the bar the item sits in
// (the point the host reports with the click), and closes on Escape or a click anywhere outside
// it. Under Wayland no client places its own windows: it opens as a small window that the
// compositor places and brings forward with the host's activation token, and closes on Escape
// or when it loses the focus.
#pragma once

#include "ui/tray/MenuPanelModel.h"
#include "ui/tray/TrayMenu.h"

#include <QElapsedTimer>
#include <QObject>
#include <QRect>

#include <chrono>
#include <memory>

class QQmlEngine;
class QQuickWindow;
class QScreen;
class Session;
class StatusItem;
class XEmbedItem;

class Tray : public QObject
{
    Q_OBJECT

public:
    // Whether the desktop shows tray items: a StatusNotifierWatcher is on the session bus, or an
    // XEmbed tray on the X display.
    static bool available();

    // Shows the item for `session`; the panel is made from `engine` when it is first opened.
    // Both must outlive the tray.
    Tray(Session &session, QQmlEngine &engine, QObject *parent = nullptr);
    ~Tray() override;

    // The item on the bus, or null in an XEmbed tray.
    StatusItem *item() const { return sni.get(); }
    // The menu's entries, as the bus carries them and the XEmbed tray's menu shows them.
    TrayMenu &menu() { return entries; }
    // What hovering over the item shows below its title "Lumora".
    QString toolTip() const;

    // The panel window, made on first use; hidden until toggled.
    QQuickWindow *panel();

    // What a click on the item does: opens the panel at the item, or hides it when it is open
    // (or was closed by that very click taking the focus away). `at` is the point of the click
    // in device-independent pixels (null when unknown); `token` the host's activation token.
    void toggle(QPoint at = {}, const QByteArray &token = {});
    void showPanel(const QByteArray &token = {});
    void hidePanel();

    // How soon after the panel lost the focus a click on the item counts as the click that took
    // it away (and so closes rather than reopens the panel).
    void setBlurClick(std::chrono::milliseconds span) { blurClick = span; }

    // Where an open panel of `size` goes: against the edge of the work area `area` where `at`,
    // the item or the point where the user clicked it, lies in a bar outside it; below (or
    // above) `at` where it lies inside; centred in `area` when it is not known; always inside
    // `area`. Its edge nearest `at` stays where it is as the panel grows.
    static QRect place(const QSize &size, const QRect &at, const QRect &area);

    // The panel as it stands on the screen, without the window's room for its shadow.
    QRect face() const;

    // Whether windows are composited, so that a translucent one shows what lies below it.
    static bool composited();

    // Whether the session is a Wayland one, where no client places its own windows.
    static bool wayland();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void redraw();
    void refill();
    void position();
    QScreen *screen() const;
    QPoint logical(QPoint devicePixels) const;

    Session &s;
    QQmlEngine &engine;
    MenuPanelModel facts; // today's spend, as the panel says it
    TrayMenu entries;
    std::unique_ptr<StatusItem> sni;
    std::unique_ptr<XEmbedItem> xembed; // in an XEmbed tray, in place of `sni`
    std::unique_ptr<QQuickWindow> window;

    // What the image shows now, so that only a change of it redraws.
    bool drawn = false;
    double shownRatio = 0;
    bool shownSigned = false;

    bool grabbed = false; // the open panel holds the pointer
    QRect anchor;         // the item, or the point of the click, that the open panel hangs from

    QElapsedTimer sinceBlur; // since the panel hid because it lost the focus
    std::chrono::milliseconds blurClick{300};
};
