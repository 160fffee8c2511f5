// One glyph of the symbol table, by its symbol name.
import QtQuick
import Lumora

Text {
    property string name
    property real size: 13

    text: Symbols.glyph(name)
    font.family: Symbols.family
    font.pixelSize: size
    color: Theme.ink
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
