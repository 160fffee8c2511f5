// The small menu beside the account's name in the sidebar: the user's two switches, "登录时启动" and
// "余额提醒", reachable here too for desktops that show no tray item, and the session's "保持登录".
// The switches read their state back where it lives each time the menu opens.
import QtQuick
import Lumora
import QtQuick.Controls.Basic as T

Push {
    id: button
    property Session s
    objectName: "accountMenuButton"
    implicitWidth: 22
    implicitHeight: 18
    padding: 0
    hoverEnabled: true
    shape: 4
    ring: "white"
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

    // One switch of the menu: its text, and a check at the right while it is on.
    component Entry: T.MenuItem {
        id: entry
        implicitWidth: 168
        implicitHeight: 34
        leftPadding: 12
        rightPadding: 10
        checkable: true
        hoverEnabled: true
        indicator: Item {}
        contentItem: Item {
            Label {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                font.pixelSize: 13
            }
            Symbol {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "checkmark"
                size: 16
                color: Theme.ink
                visible: entry.checked
            }
        }
        background: Rectangle {
            radius: 8
            color: entry.highlighted || entry.hovered ? Theme.selectionBg : "transparent"
        }
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        // A switch, heard as one with its state (the screen-reader factory makes a checkable menu
        // item a check box: Qt 6.4's AT-SPI bridge says neither for a menu item).
        Accessible.checkable: true
        Accessible.checked: checked
        Accessible.onPressAction: triggered()
    }

    T.Menu {
        id: menu
        objectName: "accountMenu"
        // Above the button, inside the sidebar: its right edge at the button's.
        x: button.width - width
        y: -implicitHeight - 6
        padding: 5
        // A small menu of three switches: the window behind it stays as it is.
        dim: false
        // Closed, the keyboard goes back to the button that opened it.
        onClosed: button.forceActiveFocus(Keyboard.reason)
        background: Item {
            implicitWidth: 178
            Shadow {
                anchors.fill: parent
                radius: 12
                blur: 18
                dy: 6
                color: Qt.rgba(0, 0, 0, 0.18)
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Theme.paper
                border.width: 1
                border.color: Theme.hairline
            }
        }
        // An item's own click flips `checked` and so ends its binding; each flips its switch and
        // goes back to showing it.
        Entry {
            objectName: "startAtLoginItem"
            text: "登录时启动"
            checked: Switches.startAtLogin
            onTriggered: {
                Switches.startAtLogin = !Switches.startAtLogin
                checked = Qt.binding(() => Switches.startAtLogin)
            }
        }
        Entry {
            objectName: "alertsItem"
            text: "余额提醒"
            checked: Switches.alerts
            onTriggered: {
                Switches.alerts = !Switches.alerts
                checked = Qt.binding(() => Switches.alerts)
            }
        }
        Entry {
            objectName: "keepItem"
            text: "保持登录"
            checked: button.s !== null && button.s.keep.on
            onTriggered: {
                button.s.keep.on = !button.s.keep.on
                checked = Qt.binding(() => button.s !== null && button.s.keep.on)
            }
        }
    }
}
