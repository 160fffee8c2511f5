// Our own project-folder chooser, for desktops whose portal serves none: a modal dialog over the
// window in the look of the program's confirmations. It shows one folder and lists the folders
// below it; a click on one goes into it, "上一级" goes up, and "在此启动 Codex" takes the folder
// shown. Any other way of closing it (Escape, "取消") chooses nothing.
pragma ComponentBehavior: Bound
import QtQuick
import Lumora
import QtQuick.Controls.Basic as T

Sheet {
    id: dialog
    required property Chooser chooser
    readonly property string acceptLabel: chooser.accept

    heading: "选择项目文件夹"
    width: 460
    defaultButton: acceptButton

    // Whatever closed it, the chooser hears an answer (none unless the folder was taken).
    onClosed: chooser.cancel()
    onRejected: chooser.cancel()

    contentItem: Column {
        spacing: 14

        // Where we are, and the way up.
        Row {
            width: parent.width
            spacing: 10
            Secondary {
                id: upButton
                objectName: "folderUp"
                text: "上一级"
                symbol: "chevron-left"
                implicitHeight: 32
                enabled: dialog.chooser.canGoUp
                onClicked: dialog.chooser.up()
            }
            Label {
                objectName: "folderShown"
                width: parent.width - upButton.width - parent.spacing
                height: upButton.height
                verticalAlignment: Text.AlignVCenter
                text: dialog.chooser.folder
                elide: Text.ElideMiddle
                font.family: Theme.sans
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        // The folders below it.
        Rectangle {
            width: parent.width
            height: 288
            radius: 12
            color: Theme.fieldBg
            border.width: 1
            border.color: Theme.hairline
            clip: true

            // One stop of the Tab order: the arrow keys walk the folders, Return or Space goes
            // into the one marked (Return does not take the folder shown while the list has the
            // keys). The row marked has the keyboard, and a screen reader hears it.
            ListView {
                id: list
                objectName: "folderList"
                readonly property bool keepsReturn: true
                anchors.fill: parent
                anchors.margins: 6
                model: dialog.chooser.folders
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: count > 0
                keyNavigationEnabled: true
                highlightFollowsCurrentItem: false
                currentIndex: 0
                T.ScrollBar.vertical: T.ScrollBar {}
                Keys.onReturnPressed: enterCurrent()
                Keys.onEnterPressed: enterCurrent()
                function enterCurrent() {
                    if (currentIndex >= 0 && currentIndex < count)
                        dialog.chooser.enter(model[currentIndex])
                }
                Accessible.role: Accessible.List
                Accessible.name: "文件夹"
                delegate: T.ItemDelegate {
                    id: row
                    required property string modelData
                    required property int index
                    readonly property bool marked: ListView.isCurrentItem && list.activeFocus
                    objectName: "folderRow" + index
                    width: ListView.view.width
                    height: 34
                    leftPadding: 10
                    rightPadding: 10
                    focusPolicy: Qt.NoFocus
                    contentItem: Row {
                        spacing: 8
                        Symbol {
                            name: "folder"
                            size: 16
                            color: Theme.mute
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            width: row.availableWidth - 24
                            text: row.modelData
                            elide: Text.ElideRight
                            font.family: Theme.sans
                            font.pixelSize: 12
                            color: Theme.ink
                            Accessible.ignored: true
                        }
                    }
                    background: Rectangle {
                        radius: 8
                        color: row.down || row.marked ? Theme.selectionBg
                                        : row.hovered ? Qt.rgba(0, 0, 0, 0.04) : "transparent"
                        border.width: row.marked ? 2 : 0
                        border.color: Theme.accent
                    }
                    onClicked: dialog.chooser.enter(modelData)
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData
                    Accessible.onPressAction: clicked()
                }
            }
            Label {
                objectName: "folderEmpty"
                anchors.centerIn: parent
                visible: list.count === 0
                text: "这里没有文件夹"
                font.family: Theme.sans
                font.pixelSize: 12
                color: Theme.mute
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 10
            Secondary {
                objectName: "folderCancel"
                text: "取消"
                implicitHeight: 36
                onClicked: dialog.reject()
            }
            Primary {
                id: acceptButton
                objectName: "folderAccept"
                text: dialog.acceptLabel
                implicitHeight: 36
                onClicked: dialog.chooser.choose()
            }
        }
    }

    Connections {
        target: dialog.chooser
        function onShowingChanged() {
            if (dialog.chooser.showing) {
                list.currentIndex = 0
                list.positionViewAtBeginning()
                dialog.open()
            } else {
                dialog.close()
            }
        }
        function onFolderChanged() {
            list.currentIndex = 0
            list.positionViewAtBeginning()
        }
    }
}
