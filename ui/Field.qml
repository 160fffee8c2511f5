// A text field without platform bezel: 36 high on the field grey, rounded and edged.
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
    background: Rectangle {
        radius: 8
        color: Theme.fieldBg
        border.width: 1
        border.color: Theme.hairline
    }
    // The caption the field stands under, or what it holds: its accessible name (the placeholder
    // is its description). Read also where Qt withholds the name of a password field.
    property string label
    Accessible.name: label !== "" ? label : placeholderText
}
