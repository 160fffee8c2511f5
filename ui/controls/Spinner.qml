// The smallest indeterminate progress spinner: eight dots turning, still when motion is reduced.
pragma ComponentBehavior: Bound
import QtQuick
import Lumora
import QtQuick.Templates as T

T.BusyIndicator {
    id: spinner
    running: visible
    implicitWidth: 14
    implicitHeight: 14
    padding: 0
    contentItem: Item {
        Repeater {
            // Made when first shown: a hidden spinner needs no dots.
            model: spinner.visible ? 8 : 0
            delegate: Rectangle {
                required property int index
                x: 6 + 5 * Math.cos(index * Math.PI / 4) - 1
                y: 6 + 5 * Math.sin(index * Math.PI / 4) - 1
                width: 2.4
                height: 2.4
                radius: 1.2
                color: Theme.mute
                opacity: 0.25 + 0.75 * (((index - turn.step) % 8 + 8) % 8) / 7
            }
        }
    }
    QtObject {
        id: turn
        property int step: 0
    }
    Timer {
        interval: 90
        repeat: true
        running: spinner.running && spinner.visible && !Motion.reduce
        onTriggered: turn.step = (turn.step + 1) % 8
    }
    Accessible.name: "正在等待"
}
