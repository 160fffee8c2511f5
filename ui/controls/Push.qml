// What every button of the window shares beyond its drawing: Return and Enter press a focused
// button as Space does; the keyboard's ring around it; the dimmed look while it cannot be
// pressed; its text as its accessible name, and one press action for assistive technology.
import QtQuick
import Lumora
import QtQuick.Templates as T

T.Button {
    id: control
    // Optional symbol shown before the label.
    property string symbol
    // The corner radius of the drawn shape, which the ring follows outside it.
    property real shape: 0
    // The ring's colour: the accent on paper; the sidebar's buttons ring in white.
    property color ring: Theme.accent

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    opacity: enabled ? 1.0 : 0.4

    Keys.onReturnPressed: event => press(event)
    Keys.onEnterPressed: event => press(event)
    function press(event) {
        if (!event.isAutoRepeat && enabled)
            clicked()
    }

    FocusRing {
        objectName: "focusRing"
        shape: control.shape
        border.color: control.ring
        visible: control.visualFocus
    }

    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
}
