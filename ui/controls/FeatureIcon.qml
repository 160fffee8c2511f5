// A square icon tile: one symbol on a light grey rounded square. Its greys are fixed; `tint` is
// accepted for the callers' sake and does not change the look.
import QtQuick
import Lumora

Rectangle {
    property string symbol
    property color tint: Theme.accent

    implicitWidth: 40
    implicitHeight: 40
    radius: 12
    color: Theme.white(245 / 255)

    Symbol {
        anchors.centerIn: parent
        name: parent.symbol
        size: 18
        weight: Font.DemiBold
        color: Theme.white(43 / 255)
    }
    Accessible.ignored: true
}
