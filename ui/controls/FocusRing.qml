// Where the keyboard stands: a 2-point ring in the accent colour just outside a control's shape,
// with a point of air between them. Its control shows it only for focus the keyboard brought
// (Tab, a shortcut, or a dialog handing focus back to a keyboard user), never after a click.
import QtQuick
import Lumora

Rectangle {
    id: ring
    // The control it rings and the corner radius of the control's drawn shape.
    property Item control: parent
    property real shape: 0

    anchors.fill: control
    anchors.margins: -3
    radius: shape > 0 ? shape + 3 : 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    z: 1
}
