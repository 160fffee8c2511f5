// A switch of a form: a small box, ticked while on, and its text beside it. Space, Return and
// Enter flip it from the keyboard; a screen reader hears a check box with its state and can flip
// it with its press or toggle action. Every way ends in `clicked`: its user binds `checked` to the
// state it shows and flips that state there.
import QtQuick
import Lumora
import QtQuick.Templates as T

T.CheckBox {
    id: control

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight)
    padding: 0
    spacing: 8
    font.family: Theme.sans
    font.pixelSize: 12
    opacity: enabled ? 1.0 : 0.4

    indicator: Rectangle {
        x: control.leftPadding
        y: (control.height - height) / 2
        implicitWidth: 16
        implicitHeight: 16
        radius: 4
        color: control.checked ? Theme.accent : Theme.paper
        border.width: control.checked ? 0 : 1
        border.color: Theme.hairline
        Symbol {
            anchors.centerIn: parent
            name: "checkmark"
            size: 13
            color: "white"
            visible: control.checked
        }
    }
    contentItem: Label {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: Theme.mute
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    FocusRing {
        shape: 4
        visible: control.visualFocus
    }

    Keys.onReturnPressed: event => {
        if (!event.isAutoRepeat)
            flip()
    }
    Keys.onEnterPressed: event => {
        if (!event.isAutoRepeat)
            flip()
    }
    function flip() {
        if (enabled)
            clicked()
    }

    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: flip()
    Accessible.onToggleAction: flip()
}
