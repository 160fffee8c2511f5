// Filled call-to-action button: black, or blue with `blue` set.
import QtQuick
import Lumora

Push {
    id: control
    property bool blue: false

    implicitHeight: 42
    implicitWidth: Math.max(42, implicitContentWidth + leftPadding + rightPadding)
    leftPadding: 20
    rightPadding: 20
    topPadding: 0
    bottomPadding: 0
    font.family: Theme.sans
    font.pixelSize: 13
    font.weight: Font.DemiBold
    shape: 13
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
}
