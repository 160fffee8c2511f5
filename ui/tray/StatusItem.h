// The tray item on the session bus: a StatusNotifierItem of our own, registered with the desktop's
// StatusNotifierWatcher (and again whenever a watcher comes back, as a restarted panel's does).
// Qt's own item pads a picture to a square and scales it, and passes on neither the point a host
// reports with a click nor the host's activation token; this one carries a square pixmap per
// slot size, the point of each click and the token that came before it.
#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPoint>
#include <QString>

// One picture of an item: width, height and ARGB32 pixels in network byte order.
struct IconPixmap
{
    int width = 0;
    int height = 0;
    QByteArray bytes;

    static IconPixmap from(const QImage &image);
};
using IconPixmaps = QList<IconPixmap>;

// What a host shows on hover: an icon (none of ours), a title and a text.
struct ItemToolTip
{
    QString icon;
    IconPixmaps pixmaps;
    QString title;
    QString text;
};

Q_DECLARE_METATYPE(IconPixmap)
Q_DECLARE_METATYPE(ItemToolTip)

QDBusArgument &operator<<(QDBusArgument &arg, const IconPixmap &pixmap);
const QDBusArgument &operator>>(const QDBusArgument &arg, IconPixmap &pixmap);
QDBusArgument &operator<<(QDBusArgument &arg, const ItemToolTip &tip);
const QDBusArgument &operator>>(const QDBusArgument &arg, ItemToolTip &tip);

class StatusItem : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ empty)
    Q_PROPERTY(QString IconName READ empty)
    Q_PROPERTY(IconPixmaps IconPixmap READ pixmaps)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(IconPixmaps OverlayIconPixmap READ none)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(IconPixmaps AttentionIconPixmap READ none)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(ItemToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    // The item's object and the menu's, on the session bus.
    static inline const QString path = QStringLiteral("/StatusNotifierItem");
    static inline const QString menuPath = QStringLiteral("/MenuBar");

    // Whether a watcher is on the session bus (a host may still be on its way).
    static bool watched();

    // Exports the item under a bus name of its own and registers it wherever a watcher is.
    // `menuObject` is exported at menuPath beside it.
    explicit StatusItem(QObject *menuObject, QObject *parent = nullptr);
    ~StatusItem() override;

    // The bus name the item is known by.
    QString service() const { return name; }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("lumora"); }
    QString title() const { return QStringLiteral("Lumora"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString empty() const { return {}; }
    IconPixmaps pixmaps() const { return icon; }
    IconPixmaps none() const { return {}; }
    ItemToolTip toolTip() const { return tip; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(menuPath); }

    // A new picture, one square per slot size, and the hover text under the title.
    void setIcon(const QList<QImage> &squares);
    void setToolTip(const QString &text);
    QString toolTipText() const { return tip.text; }

public slots:
    // What the host reports: a click (at a point in the screen's pixels; 0, 0 when it cannot
    // say), a middle click, a request for our own context menu, and a turn of the wheel.
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString &orientation);
    // The token the host got from the compositor for the click that follows.
    void ProvideXdgActivationToken(const QString &token);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString &status);

    // A click on the item (null point: the host did not say where), with the activation token
    // the host gave for it (empty without one).
    void activated(QPoint at, const QByteArray &token);
    // The item was registered with a watcher (again, after a panel's restart).
    void registered();

private:
    void registerWithWatcher();

    QString name;
    IconPixmaps icon;
    ItemToolTip tip;
    QByteArray token;
    QDBusServiceWatcher watcher;
};
