// The history page: the chart of the last 30 days from the account's ledger with the totals by
// model and the CSV export, and below it the account's recent credit movements as the relay
// lists them, each with its time and signed change, or an empty state that leads back to the
// workspace.
import QtQuick
import Lumora
import QtQuick.Layouts
import QtQuick.Controls.Basic as T

ColumnLayout {
    id: page
    required property Session s

    HistoryPageModel {
        id: history
        objectName: "history"
        session: page.s
    }

    spacing: 12

    Export {
        id: ledgerExport
        objectName: "export"
        session: page.s
        window: page.Window.window
        onShowingChanged: if (showing && !saveDialog.active) saveDialog.active = true
    }
    Loader {
        id: saveDialog
        active: false
        sourceComponent: ExportDialog {
            objectName: "exportDialog"
            exporter: ledgerExport
            Component.onCompleted: if (ledgerExport.showing) open()
        }
    }

    UsageChart {
        s: page.s
        exporter: ledgerExport
        Layout.fillWidth: true
    }

    Label {
        text: "最近 100 条记录 · 单位为积分"
        font.family: Theme.sans
        font.pixelSize: 11
        color: Theme.mute
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Card {
        objectName: "emptyState"
        visible: history.count === 0
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            topPadding: 70
            bottomPadding: 70
            spacing: 16

            FeatureIcon {
                symbol: "chart-bars"
                tint: Theme.accent
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Label {
                text: "每一次创造，都有迹可循"
                font.family: Theme.sans
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: Theme.ink
                anchors.horizontalCenter: parent.horizontalCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                text: "兑换积分或开始使用后，记录会显示在这里。"
                font.family: Theme.sans
                font.pixelSize: 12
                color: Theme.mute
                anchors.horizontalCenter: parent.horizontalCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Secondary {
                objectName: "toWorkspace"
                text: "前往工作台"
                anchors.horizontalCenter: parent.horizontalCenter
                onClicked: history.workspace()
            }
        }
    }

    // The records, built as they scroll into view, on one rounded white ground.
    ListView {
        id: list
        objectName: "records"
        visible: history.count > 0
        Layout.fillWidth: true
        Layout.fillHeight: true
        model: history
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        T.ScrollBar.vertical: T.ScrollBar {}
        // One stop of the Tab order: the arrow keys walk the records (Page Up and Page Down by a
        // screen, Home and End to the ends); the record marked has the keyboard, and a screen
        // reader hears it.
        activeFocusOnTab: count > 0
        keyNavigationEnabled: true
        highlightFollowsCurrentItem: false
        currentIndex: 0
        readonly property int screen: Math.max(1, Math.floor(height / 52))
        function mark(index) {
            currentIndex = Math.max(0, Math.min(count - 1, index))
            positionViewAtIndex(currentIndex, ListView.Contain)
        }
        Keys.onPressed: event => {
            switch (event.key) {
            case Qt.Key_PageDown: mark(currentIndex + screen); break
            case Qt.Key_PageUp: mark(currentIndex - screen); break
            case Qt.Key_Home: mark(0); break
            case Qt.Key_End: mark(count - 1); break
            default: return
            }
            event.accepted = true
        }
        Accessible.role: Accessible.List
        Accessible.name: "使用记录"

        FocusRing {
            parent: list
            shape: 18
            visible: list.activeFocus && Keyboard.used
        }

        Rectangle {
            parent: list.contentItem
            z: -1
            y: list.originY
            width: list.width
            height: list.contentHeight
            radius: 18
            color: Theme.paper
            border.width: 1
            border.color: Theme.hairline
        }

        delegate: Item {
            id: entry
            required property int index
            required property string title
            required property string time
            required property string change
            required property bool last
            objectName: "record" + index
            width: ListView.view.width
            height: line.implicitHeight + 20 + (last ? 0 : 1)
            readonly property bool marked: ListView.isCurrentItem && ListView.view.activeFocus
            Accessible.role: Accessible.ListItem
            Accessible.name: title + " " + time + " " + change

            Rectangle {
                visible: entry.marked
                anchors.fill: parent
                anchors.margins: 1
                radius: entry.index === 0 || entry.last ? 17 : 0
                color: Theme.selectionBg
            }

            RowLayout {
                id: line
                x: 14
                y: 10
                width: entry.width - 28
                spacing: 8
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    Label {
                        objectName: "title"
                        Layout.fillWidth: true
                        text: entry.title
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.sans
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Theme.ink
                    }
                    Label {
                        objectName: "time"
                        text: entry.time
                        font.family: Theme.mono
                        font.pixelSize: 11
                        color: Theme.mute
                    }
                }
                Label {
                    objectName: "change"
                    text: entry.change
                    font.family: Theme.mono
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.ink
                }
            }
            Rectangle {
                objectName: "divider"
                visible: !entry.last
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.hairline
            }
        }
    }
}
