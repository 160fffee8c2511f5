// The brand mark at edge `size`: rounded to 0.24 of its edge, faintly edged, with a soft shadow.
import QtQuick
import Lumora

Item {
    id: mark
    property real size: 28
    readonly property real cornerRadius: size * 0.24
    readonly property real shadowRadius: size * 0.15

    implicitWidth: size
    implicitHeight: size

    Shadow {
        anchors.fill: parent
        radius: mark.cornerRadius
        blur: mark.shadowRadius
        dy: 3
        color: Qt.rgba(0, 0, 0, 0.14)
    }
    MarkImage {
        anchors.centerIn: parent
        edge: mark.size
        width: mark.size + 2
        height: mark.size + 2
    }

    Accessible.role: Accessible.Graphic
    Accessible.name: "Lumora"
}
