// A text field without platform bezel: 36 high on the field grey, rounded and edged. It holds
// one line: line breaks typed or pasted into it are dropped before its text changes.
import QtQuick
import Lumora
import QtQuick.Controls.Basic as T

T.TextField {
    implicitHeight: 36
    leftPadding: 11
    rightPadding: 11
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    font.family: Theme.sans
    font.pixelSize: 13
    font.weight: Font.Normal
    color: Theme.ink
    placeholderTextColor: Theme.white(0.62)
    selectionColor: Theme.selectionBg
    selectedTextColor: Theme.ink
    validator: OneLine {}
    background: Rectangle {
        radius: 8
        color: Theme.fieldBg
        border.width: 1
        border.color: Theme.hairline
    }
    Accessible.name: placeholderText
}
