// Close and minimise controls of the frameless main window, in its top-leading corner: two small
// grey dots that show their symbol under the pointer.
pragma ComponentBehavior: Bound
import QtQuick
import Lumora

Row {
    id: controls
    signal closeRequested
    signal minimiseRequested

    spacing: 8

    // The two dots, written out rather than repeated: a repeater's delegate model is a cost of
    // its own before the first frame.
    component Dot: Rectangle {
        id: dot
        required property string symbol
        required property string name
        required property int index
        function act() {
            if (index === 0)
                controls.closeRequested()
            else
                controls.minimiseRequested()
        }

        width: 12
        height: 12
        radius: 6
        color: tap.pressed ? Theme.white(0.45) : Theme.white(0.62)
        border.width: 1
        border.color: Theme.white(0.5, 0.35)

        Symbol {
            anchors.centerIn: parent
            name: dot.symbol
            size: 10
            color: Theme.white(0.15)
            visible: hover.hovered
        }
        HoverHandler { id: hover }
        TapHandler {
            id: tap
            onTapped: dot.act()
        }

        Accessible.role: Accessible.Button
        Accessible.name: name
        Accessible.onPressAction: act()
    }

    Dot { index: 0; symbol: "close"; name: "关闭窗口" }
    Dot { index: 1; symbol: "minus"; name: "最小化窗口" }
}
