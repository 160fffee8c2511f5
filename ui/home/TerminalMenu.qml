// The home page's "终端": with recent project folders, a small menu of them (by name, the path
// as tooltip and description) and "选择文件夹…" below; without any, the folder chooser at once.
// The menu is drawn as the sidebar's account menu is, on paper with a soft shadow.
pragma ComponentBehavior: Bound
import QtQuick
import Lumora
import QtQuick.Controls.Basic as T

Secondary {
    id: button
    required property Session s
    text: "终端"
    symbol: "terminal"
    onClicked: recent.press()

    TerminalMenuModel {
        id: recent
        session: button.s
        onMenuWanted: {
            // Below the button where the window has room for it and its shadow, else above it.
            // (A menu not shown yet has not measured its entries: they are counted instead.)
            const bottom = button.mapToItem(null, 0, button.height).y
            const tall = (recent.folders.length + 1) * 34 + 13 + 2 * menu.padding
            menu.above = bottom + 6 + tall + 24 > button.Window.height
            menu.open()
        }
    }

    // One entry of the menu: a folder's name (or the chooser), highlighted under the pointer
    // and the keyboard alike.
    component Entry: T.MenuItem {
        id: entry
        // What the tooltip and the screen reader add to the name: the folder's path.
        property string detail
        implicitWidth: 248
        implicitHeight: 34
        leftPadding: 12
        rightPadding: 12
        hoverEnabled: true
        contentItem: Label {
            // A long name is cut in its middle: the tooltip and the description give it whole.
            objectName: "entryName"
            text: entry.text
            font.pixelSize: 13
            elide: Text.ElideMiddle
            maximumLineCount: 1
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }
        background: Rectangle {
            radius: 8
            color: entry.highlighted || entry.hovered ? Theme.selectionBg : "transparent"
        }
        Keys.onReturnPressed: triggered()
        Keys.onEnterPressed: triggered()
        T.ToolTip.visible: detail !== "" && (hovered || (highlighted && Keyboard.used))
        T.ToolTip.text: detail
        T.ToolTip.delay: 500
        Accessible.name: text
        Accessible.description: detail
        Accessible.onPressAction: triggered()
    }

    T.Menu {
        id: menu
        objectName: "terminalMenu"
        // Its right edge at the button's.
        property bool above: false
        x: button.width - width
        y: above ? -implicitHeight - 6 : button.height + 6
        padding: 5
        dim: false
        // A keyboard user starts on the first folder; the pointer starts on none.
        onOpened: if (Keyboard.used) currentIndex = 0
        // Closed, the keyboard goes back to the button that opened it.
        onClosed: button.forceActiveFocus(Keyboard.reason)
        background: Item {
            implicitWidth: 258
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

        Instantiator {
            model: recent.folders
            delegate: Entry {
                required property int index
                required property string modelData
                objectName: "recentFolder" + index
                text: recent.names[index] ?? ""
                detail: modelData
                onTriggered: recent.launch(index)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
        T.MenuSeparator {
            implicitHeight: 13
            topPadding: 6
            bottomPadding: 6
            contentItem: Rectangle {
                implicitHeight: 1
                color: Theme.hairline
            }
            Accessible.ignored: true
        }
        Entry {
            objectName: "chooseFolder"
            text: "选择文件夹…"
            onTriggered: recent.choose()
        }
    }
}
