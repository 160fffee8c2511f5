// A round window in which the featured models replace each other every 2.8 seconds with a
// diagonal slide, from the first model on each time it comes on screen; still while motion is
// reduced or the window is hidden.
import QtQuick
import Lumora

Item {
    id: carousel
    property real diameter: 168
    readonly property alias index: face.index
    readonly property alias face: face
    // On screen: visible in a window that is shown and not minimised.
    readonly property bool live: visible && Window.window !== null && Window.window.visible
                                 && Window.window.visibility !== Window.Minimized

    width: diameter
    height: diameter

    // Each showing starts with the first model, wherever an earlier one left off: the welcome
    // page stays made while signed in, the home page while signed out or the window is hidden.
    onLiveChanged: {
        if (live) {
            slide.stop()
            face.rewind()
        }
    }

    CarouselFace {
        id: face
        anchors.fill: parent
        turning: carousel.live && !Motion.reduce
        onAdvanced: {
            if (Motion.reduce)
                progress = 1
            else
                slide.restart()
        }
    }
    NumberAnimation {
        id: slide
        target: face
        property: "progress"
        from: 0
        to: 1
        duration: 600
        easing.type: Easing.InOutQuad
    }
    // Turning motion off mid-slide finishes the slide at once.
    Connections {
        target: Motion
        function onReduceChanged() {
            if (Motion.reduce && slide.running) {
                slide.stop()
                face.progress = 1
            }
        }
    }

    // The names turning in the orb are a picture, not the account's models: a screen reader
    // passes them by.
    Accessible.ignored: true
}
