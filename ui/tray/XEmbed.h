// The tray item in an XEmbed tray, for a desktop that has such a tray and no StatusNotifierWatcher
// (i3bar, stalonetray, older panels): Qt's own tray icon, with a menu of Qt's own. Both are Qt
// Widgets, which need a QApplication and cost every start a library and its memory; they live in
// a library of their own (liblumora-xembed.so, beside the application library) that is loaded
// only where such a tray is found at the start, before the application object is made.
#pragma once

#include "ui/tray/TrayMenu.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QGuiApplication;

class XEmbedItem
{
public:
    virtual ~XEmbedItem() = default;

    // The picture (one square per slot size) and its hover text.
    virtual void setPicture(const QList<QImage> &squares, const QString &toolTip) = 0;
    // The menu's entries, shown on a right click.
    virtual void setEntries(const QList<TrayMenu::Entry> &entries) = 0;
    // Where the tray shows the item, in device-independent pixels.
    virtual QRect geometry() const = 0;

    std::function<void()> clicked;     // a left click on the item
    std::function<void()> menuOpening; // the menu is about to show
};

namespace XEmbed {

// The application object for this start: a QApplication from liblumora-xembed.so where the X
// display has an XEmbed tray and the session bus no StatusNotifierWatcher, a QGuiApplication
// otherwise (and wherever the library cannot be loaded). `argc` must outlive the application.
QGuiApplication *application(int &argc, char **argv);

// Whether this process can show an XEmbed item: the library is loaded, its application is the
// one running, and a tray is on the display.
bool usable();

// The item, or null where it is not usable.
std::unique_ptr<XEmbedItem> make();

} // namespace XEmbed
