// Bordered button on white.
import QtQuick
import Lumora

Push {
    id: control

    implicitHeight: 40
    implicitWidth: Math.max(40, implicitContentWidth + leftPadding + rightPadding)
    leftPadding: 15
    rightPadding: 15
    topPadding: 0
    bottomPadding: 0
    font.family: Theme.sans
    font.pixelSize: 12
    font.weight: Font.DemiBold
    shape: 12
    scale: down ? 0.96 : 1.0
    Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }

    contentItem: ButtonLabel {
        text: control.text
        symbol: control.symbol
        font: control.font
        color: Theme.ink
    }
    background: Rectangle {
        radius: 12
        color: control.down ? Theme.selectionBg : Theme.paper
        border.width: 1
        border.color: Theme.hairline
    }
}
