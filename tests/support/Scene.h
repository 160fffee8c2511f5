// Finding and working the items of a QML window the way a person meets them: by the names the
// views give them, once they are on screen, with the mouse at their middle and keys typed in.
#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <memory>

class QQmlEngine;
class Session;

// A test class that drives one window derives from this beside QObject and names its window in
// view(); the window stays the test's own, made and dropped where the test says.
class Scene
{
public:
    virtual ~Scene() = default;

    // The first object named `name` below `root` (not `root` itself), breadth first, through
    // visual children (the items a Repeater makes have no object parent), the other object
    // children and a window's content alike. Null when there is none or `root` is null.
    static QObject *search(QObject *root, const QString &name);

    // On screen: it and all its ancestors visible and not faded out.
    static bool shown(const QQuickItem *item);

    // The program's main window over `session`, made from the QML module as the application
    // makes it, not shown yet. Null, with the QML errors in the test's output, when it cannot be
    // made.
    static std::unique_ptr<QQuickWindow> mainWindow(QQmlEngine &engine, Session &session);
    // The same in `window`, shown on the test display and, with `active`, given the keyboard
    // focus; fails the calling test when any of that does not happen.
    static void openMain(QQmlEngine &engine, Session &session,
                         std::unique_ptr<QQuickWindow> &window, bool active = true);

protected:
    // The window the helpers below look in and click on.
    virtual QQuickWindow *view() const = 0;

    // With this, a click first scrolls the page that holds the item until all of it is in view,
    // as a person would on a page taller than the window.
    bool scrollsToClick = false;

    // The first object named `name` in the window, inside the one named `within` when given.
    template <typename T = QQuickItem>
    T *find(const QString &name, const QString &within = {}) const
    {
        QObject *root = view();
        if (!within.isEmpty()) root = search(root, within);
        return qobject_cast<T *>(search(root, name));
    }
    // The text of the item named `name`, or a placeholder naming what is missing.
    QString text(const QString &name, const QString &within = {}) const;
    bool shown(const QString &name, const QString &within = {}) const
    {
        return shown(find(name, within));
    }

    // Clicks the middle of `item` once it is on screen; fails the calling test when it never is.
    void click(QQuickItem *item) const;
    void click(const QString &name, const QString &within = {}) const;
    // Clicks into a field and types `keys`, ASCII one key at a time.
    void type(const QString &field, const QString &keys) const;
    void press(Qt::Key key) const;

private:
    static void reveal(QQuickItem *item);
};
