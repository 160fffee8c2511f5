// liblumora-xembed.so: the tray item of an XEmbed tray through Qt Widgets (see ui/tray/XEmbed.h),
// and the QApplication that it needs. Only these three functions are looked up in it.
#include "ui/tray/XEmbed.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {

class QtTrayItem : public XEmbedItem
{
public:
    QtTrayItem()
    {
        QObject::connect(&menu, &QMenu::aboutToShow, [this] {
            if (menuOpening) menuOpening();
        });
        icon.setContextMenu(&menu);
        QObject::connect(&icon, &QSystemTrayIcon::activated,
                         [this](QSystemTrayIcon::ActivationReason why) {
                             if (why == QSystemTrayIcon::Trigger && clicked) clicked();
                         });
        icon.show();
    }
    ~QtTrayItem() override { icon.hide(); }

    void setPicture(const QList<QImage> &squares, const QString &toolTip) override
    {
        QIcon image;
        for (const QImage &square : squares)
            image.addPixmap(QPixmap::fromImage(square));
        icon.setIcon(image);
        icon.setToolTip(toolTip);
    }

    void setEntries(const QList<TrayMenu::Entry> &entries) override
    {
        menu.clear();
        for (const TrayMenu::Entry &entry : entries) {
            if (entry.separator) {
                menu.addSeparator();
                continue;
            }
            // A folder's name may hold "&", which a menu would take for a mnemonic.
            QAction *action =
                menu.addAction(QString(entry.label).replace(u'&', QStringLiteral("&&")));
            action->setEnabled(entry.enabled);
            if (entry.check >= 0) {
                action->setCheckable(true);
                action->setChecked(entry.check == 1);
            }
            if (entry.run) QObject::connect(action, &QAction::triggered, entry.run);
        }
    }

    QRect geometry() const override { return icon.geometry(); }

private:
    QMenu menu;
    QSystemTrayIcon icon;
};

} // namespace

extern "C" __attribute__((visibility("default"))) QGuiApplication *
lumora_xembed_application(int &argc, char **argv)
{
    return new QApplication(argc, argv);
}

extern "C" __attribute__((visibility("default"))) bool lumora_xembed_available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

extern "C" __attribute__((visibility("default"))) XEmbedItem *lumora_xembed_item()
{
    return new QtTrayItem;
}
