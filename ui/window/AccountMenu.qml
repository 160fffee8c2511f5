// The small menu beside the account's name in the sidebar: the user's two switches, "登录时启动" and
// "余额提醒", reachable here too for desktops that show no tray item. The switches read their state
// back where it lives each time the menu opens.
import QtQuick
import Lumora
import QtQuick.Controls.Basic as T

T.AbstractButton {
    id: button
    objectName: "accountMenuButton"
    implicitWidth: 22
    implicitHeight: 18
    padding: 0
    hoverEnabled: true
    text: "账号选项"
    background: Item {}
    contentItem: Symbol {
        name: "ellipsis"
        size: 14
        color: button.hovered ? "white" : Theme.sidebarMute
    }
    onClicked: {
        Switches.reread()
        menu.open()
    }
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    T.Menu {
        id: menu
        objectName: "accountMenu"
        // Above the button, inside the sidebar: its right edge at the button's.
        x: button.width - width
        y: -implicitHeight - 6
        // A small menu of two switches: the window behind it stays as it is.
        dim: false
        // An item's own click flips `checked` and so ends its binding; each flips its switch and
        // goes back to showing it.
        T.MenuItem {
            id: start
            objectName: "startAtLoginItem"
            text: "登录时启动"
            checkable: true
            checked: Switches.startAtLogin
            font.family: Theme.sans
            font.pixelSize: 12
            onTriggered: {
                Switches.startAtLogin = !Switches.startAtLogin
                checked = Qt.binding(() => Switches.startAtLogin)
            }
            Accessible.onPressAction: triggered()
        }
        T.MenuItem {
            id: alerts
            objectName: "alertsItem"
            text: "余额提醒"
            checkable: true
            checked: Switches.alerts
            font.family: Theme.sans
            font.pixelSize: 12
            onTriggered: {
                Switches.alerts = !Switches.alerts
                checked = Qt.binding(() => Switches.alerts)
            }
            Accessible.onPressAction: triggered()
        }
    }
}
