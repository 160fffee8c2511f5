// One mark of the symbol table, by its symbol name, filling a square of `size`: the icon font's
// glyph, or our own drawing where the table has one.
import QtQuick
import Lumora

Item {
    id: symbol
    property string name
    property real size: 13
    property color color: Theme.ink
    property int weight: Font.Normal
    readonly property bool drawn: Symbols.drawn(name)

    implicitWidth: size
    implicitHeight: size

    Text {
        visible: !symbol.drawn
        anchors.centerIn: parent
        text: Symbols.glyph(symbol.name)
        font.family: Symbols.family
        font.pixelSize: Symbols.glyphSize(symbol.size)
        font.weight: symbol.weight
        color: symbol.color
        Accessible.ignored: true
    }
    SymbolFace {
        visible: symbol.drawn
        anchors.centerIn: parent
        width: Symbols.glyphSize(symbol.size)
        height: width
        name: visible ? symbol.name : ""
        size: symbol.size
        color: symbol.color
        weight: symbol.weight
    }
    Accessible.ignored: true
}
