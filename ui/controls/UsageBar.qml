// A thin bar filled to the credit ratio, clamped to 0...1; no animation of its own.
import QtQuick
import Lumora

Item {
    id: bar
    property real ratio: 0
    // The remaining share as the page around the bar writes it, which is what a screen reader
    // says of the bar; the ratio as the tray writes it where the page gives none.
    property string percent: Formats.roundedPercent(ratio)
    // What the bar reads as a progress bar: the percentage written, held within 0 to 100.
    readonly property real value: Math.max(0, Math.min(100, parseInt(percent) || 0))

    implicitHeight: 4
    implicitWidth: 200

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.selectionBg
    }
    Rectangle {
        objectName: "fill"
        width: Gauge.fill(bar.width, bar.ratio)
        height: parent.height
        visible: width > 0
        radius: height / 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "black" }
            GradientStop { position: 1; color: Theme.white(0.24) }
        }
    }
    Accessible.role: Accessible.ProgressBar
    Accessible.name: percent
}
