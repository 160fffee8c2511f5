// Close and minimise controls of the frameless main window, in its top-leading corner: two small
// grey dots that show their symbol under the pointer.
import QtQuick
import Lumora

Row {
    id: controls
    signal closeRequested
    signal minimiseRequested

    spacing: 8

    Repeater {
        model: [
            { symbol: "xmark", name: "关闭窗口" },
            { symbol: "minus", name: "最小化窗口" }
        ]
        delegate: Rectangle {
            id: dot
            required property var modelData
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
                name: dot.modelData.symbol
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
            Accessible.name: modelData.name
            Accessible.onPressAction: act()
        }
    }
}
