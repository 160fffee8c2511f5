// Filled call-to-action button: black, or blue with `blue` set.
import QtQuick
import Lumora
import QtQuick.Templates as T

T.Button {
    id: control
    property bool blue: false
    // Optional symbol shown before the label.
    property string symbol

    implicitHeight: 42
    implicitWidth: Math.max(42, implicitContentWidth + leftPadding + rightPadding)
    leftPadding: 20
    rightPadding: 20
    topPadding: 0
    bottomPadding: 0
    font.family: Theme.sans
    font.pixelSize: 13
    font.weight: Font.DemiBold
    opacity: enabled ? 1.0 : 0.4
    scale: down ? 0.96 : 1.0
    Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

    contentItem: ButtonLabel {
        text: control.text
        symbol: control.symbol
        font: control.font
        color: "white"
    }
    background: Rectangle {
        radius: 13
        color: control.blue ? (control.down ? Theme.actionBluePressed : Theme.actionBlue)
                            : (control.down ? Theme.accentPressed : Theme.accent)
    }

    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
}
