// The main window (object name "main"): one fixed 1060 x 740 light window without a title bar. Its content
// reaches the top edge; the top 44 points move the window and carry the close and minimise controls.
// On a screen whose free area (in points, after its scale) is smaller than that, the window takes
// the largest size of the same shape that fits, and its content is drawn scaled as a whole (the
// shell sets `fit`): every page stays whole and in its place, only smaller.
import QtQuick
import Lumora

Window {
    id: window
    objectName: "main"
    title: "Lumora"
    readonly property size natural: Qt.size(1060, 740)
    property real fit: 1
    width: Math.floor(natural.width * fit)
    height: Math.floor(natural.height * fit)
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Shell.framelessWindow
    color: Theme.paper
    visible: false
    // The application's one session, handed in by the shell and down to every view.
    required property Session s
    // Set by the shell once the first frame is on screen: what it does not show is made then.
    property bool settled: false

    Item {
        objectName: "fitted"
        width: window.natural.width
        height: window.natural.height
        scale: window.fit
        transformOrigin: Item.TopLeft

        Main {
            anchors.fill: parent
            s: window.s
            settled: window.settled
        }

        MouseArea {
            objectName: "titleStrip"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 44
            // The left button alone, as a mouse area accepts by default.
            onPressed: window.startSystemMove()
        }
        WindowControls {
            x: 14
            y: 14
            onCloseRequested: window.close()
            onMinimiseRequested: window.showMinimized()
        }
    }

    Shortcut {
        sequence: "Ctrl+Q"
        context: Shell.applicationShortcut
        onActivated: Shell.quit()
    }

    // A text field keeps the keyboard focus of a hidden window, and its cursor goes on blinking
    // there: a timer twice a second in the tray. The window gives the focus up while hidden and
    // hands it back when shown again.
    property Item refocus: null
    onVisibleChanged: {
        if (!visible) {
            refocus = activeFocusItem
            if (refocus)
                refocus.focus = false
        } else if (refocus) {
            refocus.forceActiveFocus()
            refocus = null
        }
    }

    onClosing: Shell.closed()
    Component.onCompleted: Shell.adopt(window)
}
