// Our own save dialog for "导出 CSV", for desktops whose portal serves none: a modal dialog over
// the window in the look of the program's confirmations, with the file's path to write (the
// file name in the home folder to start with). "导出" writes there; any other way of closing it
// (Escape, "取消") writes nothing.
import QtQuick
import Lumora
import QtQuick.Controls.Basic as T
import QtQuick.Templates as Q

T.Dialog {
    id: dialog
    required property Export exporter

    parent: Q.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    width: 460
    padding: 24

    onClosed: exporter.cancel()
    onRejected: exporter.cancel()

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

        Label {
            text: "导出 CSV"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Label {
            width: parent.width
            text: "全部记录会写入下面的文件，已有的同名文件会被替换。"
            font.pixelSize: 12
            color: Theme.mute
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Field {
            id: path
            objectName: "exportPath"
            width: parent.width
            label: "保存到"
            text: dialog.exporter.suggested
            onAccepted: dialog.exporter.save(text)
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            Secondary {
                objectName: "exportCancel"
                text: "取消"
                implicitHeight: 36
                onClicked: dialog.reject()
            }
            Primary {
                objectName: "exportAccept"
                text: "导出"
                implicitHeight: 36
                enabled: path.text.trim() !== ""
                onClicked: dialog.exporter.save(path.text)
            }
        }
    }

    Connections {
        target: dialog.exporter
        function onShowingChanged() {
            if (dialog.exporter.showing) {
                path.text = dialog.exporter.suggested
                dialog.open()
            } else {
                dialog.close()
            }
        }
    }
}
