// Lifts its content while the pointer is over it: a faint shadow, and a slight growth unless
// motion is reduced. The content fills the lift.
import QtQuick
import Lumora

Item {
    id: lift
    default property alias content: holder.data
    property real radius: 14
    readonly property bool hovering: hover.hovered

    implicitWidth: holder.children.length > 0 ? holder.children[0].implicitWidth : 0
    implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0
    scale: hovering && !Motion.reduce ? 1.015 : 1.0
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }

    HoverHandler { id: hover }
    Shadow {
        anchors.fill: parent
        radius: lift.radius
        blur: 14
        dy: 6
        color: Qt.rgba(0, 0, 0, 0.10)
        opacity: lift.hovering ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
