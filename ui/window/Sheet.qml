// The frame of the window's own dialogs: modal over the window, in the look of the program's
// confirmations, named by its title for a screen reader. Return presses the default button while
// the keyboard is on no other button (on a field, the dialog itself or the default), so that Return
// on a focused "取消" cancels as Space does; Escape closes it as its cancel. Closed, it hands the
// keyboard back to the control that opened it.
import QtQuick
import Lumora
import QtQuick.Templates as T

// On the bare template: the controls style's dialog would make a title label and a button box
// that none of ours shows.
T.Dialog {
    id: sheet
    // The button Return presses.
    property T.AbstractButton defaultButton
    // The control that had the keyboard when the dialog opened.
    property Item opener
    // A fixed title, given to `title` as the dialog shows: Qt 6.4 names the dialog for a screen
    // reader by a title that changes then, not by one set while the dialog is made.
    property string heading
    readonly property Item focused: holder.Window.window ? holder.Window.window.activeFocusItem : null

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    padding: 24
    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.18) }

    // Read while Qt still holds the opener's focus.
    onAboutToShow: {
        if (heading !== "" && title !== heading)
            title = heading
        const item = focused
        opener = item && !isInside(item) ? item : null
    }
    // Each time afresh, the keyboard starts on the dialog itself (not on the button it was on when
    // the dialog last closed): Return then takes the default, Tab goes to the first control.
    onOpened: sheet.contentItem.forceActiveFocus(Keyboard.reason)
    onClosed: {
        const back = opener
        opener = null
        if (back && back.visible && back.enabled)
            back.forceActiveFocus(Keyboard.reason)
    }

    function isInside(item) {
        for (let at = item; at; at = at.parent) {
            if (at === sheet.contentItem || at === sheet.background)
                return true
        }
        return false
    }

    background: Item {
        Item { id: holder }
        Shadow {
            anchors.fill: parent
            radius: 18
            blur: 30
            dy: 12
            color: Qt.rgba(0, 0, 0, 0.16)
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: Theme.paper
            border.width: 1
            border.color: Theme.hairline
        }
    }

    header: Item {}

    Shortcut {
        enabled: sheet.opened && sheet.defaultButton !== null && sheet.defaultButton.enabled
                 && !(sheet.focused instanceof T.AbstractButton && sheet.focused !== sheet.defaultButton)
                 && !(sheet.focused && sheet.focused.keepsReturn === true)
        sequences: ["Return", "Enter"]
        onActivated: sheet.defaultButton.clicked()
    }
}
