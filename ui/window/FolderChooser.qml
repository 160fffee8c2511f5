// Our own project-folder chooser, for desktops whose portal serves none: a modal dialog over the
// window in the look of the program's confirmations. It shows one folder and lists the folders
// below it; a click on one goes into it, "上一级" goes up, and "在此启动 Codex" takes the folder
// shown. Any other way of closing it (Escape, "取消") chooses nothing.
import QtQuick
import Lumora
import QtQuick.Controls.Basic as T
import QtQuick.Templates as Q

T.Dialog {
    id: dialog
    required property Chooser chooser
    readonly property string acceptLabel: chooser.accept

    parent: Q.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    width: 460
    padding: 24

    // Whatever closed it, the chooser hears an answer (none unless the folder was taken).
    onClosed: chooser.cancel()
    onRejected: chooser.cancel()

    Q.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.18) }

    background: Item {
        Shadow {
            anchors.fill: parent
            radius: 18
            blur: 30
            dy: 12
            color: Qt.rgba(0, 0, 0, 0.16)
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: Theme.paper
            border.width: 1
            border.color: Theme.hairline
        }
    }

    header: Item {}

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
                symbol: "chevron.left"
                implicitHeight: 32
                enabled: dialog.chooser.canGoUp
                opacity: enabled ? 1 : 0.4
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

            ListView {
                id: list
                objectName: "folderList"
                anchors.fill: parent
                anchors.margins: 6
                model: dialog.chooser.folders
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: T.ScrollBar {}
                delegate: T.ItemDelegate {
                    id: row
                    required property string modelData
                    required property int index
                    objectName: "folderRow" + index
                    width: ListView.view.width
                    height: 34
                    leftPadding: 10
                    rightPadding: 10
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
                        }
                    }
                    background: Rectangle {
                        radius: 8
                        color: row.down ? Theme.selectionBg
                                        : row.hovered ? Qt.rgba(0, 0, 0, 0.04) : "transparent"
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
                objectName: "folderAccept"
                text: dialog.acceptLabel
                implicitHeight: 36
                onClicked: dialog.chooser.choose()
            }
        }
    }

    // Return takes the folder shown, as the default button does.
    Shortcut {
        enabled: dialog.opened
        sequences: ["Return", "Enter"]
        onActivated: dialog.chooser.choose()
    }

    Connections {
        target: dialog.chooser
        function onShowingChanged() {
            if (dialog.chooser.showing) {
                list.positionViewAtBeginning()
                dialog.open()
            } else {
                dialog.close()
            }
        }
        function onFolderChanged() { list.positionViewAtBeginning() }
    }
}
