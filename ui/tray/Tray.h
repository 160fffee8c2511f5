// The tray item: the status image in the desktop's status area (a StatusNotifierItem where the
// desktop has a host, the XEmbed tray otherwise), a click that toggles the menu panel, and a
// context menu with "打开主窗口", the switches "登录时启动" and "余额提醒", and "退出 Lumora".
// Where the desktop shows no tray item at all the program has none and lives in its main window
// alone.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>

#include <chrono>
#include <memory>

class QMenu;
class QQmlEngine;
class QQuickWindow;
class QScreen;
class Session;

class Tray : public QObject
{
    Q_OBJECT

public:
    // Whether the desktop shows tray items. A StatusNotifierItem host is looked for once per
    // process, so a host started later is not seen.
    static bool available();

    // Shows the item for `session`; the panel is made from `engine` when it is first opened.
    // Both must outlive the tray.
    Tray(Session &session, QQmlEngine &engine, QObject *parent = nullptr);
    ~Tray() override;

    QSystemTrayIcon &item() { return *icon; }
    QMenu &menu() { return *context; }

    // The panel window, made on first use; hidden until toggled.
    QQuickWindow *panel();

    // What a click on the item does: opens the panel at the item, or hides it when it is open
    // (or was closed by that very click taking the focus away).
    void toggle();
    void showPanel();
    void hidePanel();

    // How soon after the panel lost the focus a click on the item counts as the click that took
    // it away (and so closes rather than reopens the panel).
    void setBlurClick(std::chrono::milliseconds span) { blurClick = span; }

    // The colour the desktop's panel writes its text in, which the image is drawn in.
    QColor ink() const { return colour; }
    void setInk(const QColor &value);

    // Where an open panel of `size` goes: below (or above) `at`, the item or the point where
    // the user clicked it, when that is known, centred in `area` otherwise; always inside
    // `area`. Its edge nearest `at` stays where it is as the panel grows.
    static QRect place(const QSize &size, const QRect &at, const QRect &area);

    // The panel as it stands on the screen, without the window's room for its shadow.
    QRect face() const;

    // Whether windows are composited, so that a translucent one shows what lies below it.
    static bool composited();

private:
    void redraw();
    void position();
    QScreen *screen() const;

    Session &s;
    QQmlEngine &engine;
    std::unique_ptr<QMenu> context;
    std::unique_ptr<QSystemTrayIcon> icon;
    std::unique_ptr<QQuickWindow> window;
    QColor colour = Qt::white;

    // What the image shows now, so that only a change of it redraws.
    bool drawn = false;
    double shownRatio = 0;
    bool shownSigned = false;

    QRect anchor; // the item, or the point of the click, that the open panel hangs from

    QElapsedTimer sinceBlur; // since the panel hid because it lost the focus
    std::chrono::milliseconds blurClick{300};
};
