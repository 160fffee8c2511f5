// A dashed circle, 1 wide with dashes 5 on and 5 off, turned about its centre.
import QtQuick
import Lumora
import QtQuick.Shapes

Shape {
    id: ring
    property real diameter: 232
    property color strokeColor: "grey"

    width: diameter + 2
    height: diameter + 2
    transformOrigin: Item.Center
    antialiasing: true

    ShapePath {
        strokeWidth: 1
        strokeColor: ring.strokeColor
        fillColor: "transparent"
        strokeStyle: ShapePath.DashLine
        dashPattern: [5, 5]
        PathAngleArc {
            centerX: ring.width / 2
            centerY: ring.height / 2
            radiusX: ring.diameter / 2
            radiusY: ring.diameter / 2
            startAngle: 0
            sweepAngle: 360
        }
    }
}
