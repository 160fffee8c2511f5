// Our own save dialog for "导出 CSV", for desktops whose portal serves none: a modal dialog over
// the window in the look of the program's confirmations, with the file's path to write (the
// file name in the home folder to start with). "导出" writes there; any other way of closing it
// (Escape, "取消") writes nothing.
import QtQuick
import Lumora

Sheet {
    id: dialog
    required property Export exporter

    heading: "导出 CSV"
    width: 460
    defaultButton: accept

    onClosed: exporter.cancel()
    onRejected: exporter.cancel()

    contentItem: Column {
        spacing: 14

        Label {
            text: dialog.title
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
                id: accept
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
