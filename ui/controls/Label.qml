// A text of the views: the sans face in ink, set in lines of the design's line height (1.2 times
// its size, Type) with its letters centred in each line; `spacing` adds room between lines.
// Every text of the views is one, so that where the design's measures fit, ours do too.
import QtQuick
import Lumora

Text {
    property real spacing: 0

    font.family: Theme.sans
    color: Theme.ink
    lineHeightMode: Text.FixedHeight
    lineHeight: Type.lineHeight(font.pixelSize) + spacing
    topPadding: Type.topPadding(font)
    bottomPadding: Type.bottomPadding(font, spacing)
}
