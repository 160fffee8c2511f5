// A text of several lines with `spacing` points of extra room between its lines.
import QtQuick
import Lumora

Text {
    id: lines
    property real spacing: 0

    font.family: Theme.sans
    color: Theme.ink
    lineHeightMode: Text.FixedHeight
    lineHeight: metrics.height + spacing
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    FontMetrics {
        id: metrics
        font: lines.font
    }
}
