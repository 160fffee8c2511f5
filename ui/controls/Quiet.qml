// Text-only button; `tint` colours it until pressed.
import QtQuick
import Lumora

Push {
    id: control
    property color tint: Theme.mute

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 0
    horizontalPadding: padding + 2
    font.family: Theme.sans
    font.pixelSize: 12
    font.weight: Font.Medium
    shape: 4

    contentItem: ButtonLabel {
        text: control.text
        symbol: control.symbol
        font: control.font
        color: control.down ? Theme.ink : control.tint
    }
    background: Item {}
}
