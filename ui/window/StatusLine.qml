// Progress and the session's notice: a small spinner while busy, the failure icon while the notice
// reports a failure, and the notice itself in at most three lines. In the signed-in layout the
// notice can be selected and copied.
import QtQuick
import Lumora

Item {
    id: line
    required property Session s
    property bool selectable: true
    readonly property bool busy: s !== null && s.busy
    readonly property bool failed: s !== null && s.failed
    readonly property string notice: s ? s.notice : ""
    // Width left for the text.
    property real textWidth: 600

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    // The notice as a screen reader hears it when it changes, without moving the keyboard.
    Item {
        id: herald
        objectName: "noticeAlert"
        width: 1
        height: 1
        visible: line.notice !== ""
        Accessible.role: Accessible.AlertMessage
        Accessible.name: line.notice
    }
    Announcement {
        item: herald
        text: line.notice
    }

    Row {
        id: row
        spacing: 8

        Spinner {
            objectName: "spinner"
            visible: line.busy
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "正在处理"
        }
        Symbol {
            objectName: "failureIcon"
            visible: line.failed
            name: "alert-circle"
            size: 14
            color: Theme.danger
            anchors.verticalCenter: parent.verticalCenter
        }
        // Selectable notice: a read-only text edit cut to three lines. Made only where the notice is
        // selectable: a text edit brings a whole text document, which the welcome page never shows.
        Loader {
            active: line.selectable
            visible: line.selectable
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: TextEdit {
                objectName: "noticeText"
                width: line.textWidth
                height: Math.min(contentHeight, metrics.height * 3)
                clip: true
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: line.notice
                font.family: Theme.sans
                font.pixelSize: 12
                color: line.failed ? Theme.danger : Theme.mute
                selectionColor: Theme.selectionBg
                selectedTextColor: Theme.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Label {
            objectName: "noticePlain"
            visible: !line.selectable
            width: Math.min(implicitWidth, line.textWidth)
            maximumLineCount: 3
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            text: line.notice
            font.family: Theme.sans
            font.pixelSize: 12
            color: line.failed ? Theme.danger : Theme.mute
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    // The selectable notice's font.
    FontMetrics {
        id: metrics
        font.family: Theme.sans
        font.pixelSize: 12
    }
}
