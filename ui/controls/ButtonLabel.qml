// A button's label: its text, with an optional symbol before it, centred in the button.
import QtQuick
import Lumora

Item {
    id: label
    property string text
    property string symbol
    property font font
    property color color: Theme.ink

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Symbol {
            visible: label.symbol !== ""
            name: label.symbol
            size: label.font.pixelSize + 1
            color: label.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            text: label.text
            font: label.font
            color: label.color
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
    }
}
