// A modal two-button confirmation over the window: a title, a message and the buttons in the
// order given, the first being the default (filled, at the trailing end, taken by Return). Any
// other way of closing it (Escape) counts as the last button. `answered` tells which one.
import QtQuick
import Lumora
import QtQuick.Controls.Basic as T
import QtQuick.Templates as Q

T.Dialog {
    id: alert
    property string message
    property var buttons: []
    signal answered(int index)

    property int answer: -1

    function ask(heading, text, choices) {
        title = heading
        message = text
        // The same buttons again keep their items (a new list would make them anew).
        if (JSON.stringify(choices) !== JSON.stringify(buttons))
            buttons = choices
        open()
    }

    parent: Q.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    width: 340
    padding: 24
    topPadding: 24

    onAboutToShow: answer = -1
    onClosed: {
        const index = answer >= 0 ? answer : buttons.length - 1
        answer = -1
        answered(index)
    }

    function choose(index) {
        answer = index
        close()
    }

    Q.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.18) }

    background: Item {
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

    contentItem: Column {
        spacing: 18
        Column {
            width: parent.width
            spacing: 8
            Label {
                objectName: "alertTitle"
                width: parent.width
                text: alert.title
                wrapMode: Text.Wrap
                font.family: Theme.sans
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Label {
                objectName: "alertMessage"
                width: parent.width
                text: alert.message
                wrapMode: Text.Wrap
                font.family: Theme.sans
                font.pixelSize: 12
                color: Theme.mute
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            layoutDirection: Qt.RightToLeft
            Repeater {
                model: alert.buttons
                delegate: Loader {
                    id: slot
                    required property string modelData
                    required property int index
                    sourceComponent: index === 0 ? primaryButton : secondaryButton
                    Component {
                        id: primaryButton
                        Primary {
                            objectName: "alertButton" + slot.index
                            text: slot.modelData
                            implicitHeight: 36
                            onClicked: alert.choose(slot.index)
                        }
                    }
                    Component {
                        id: secondaryButton
                        Secondary {
                            objectName: "alertButton" + slot.index
                            text: slot.modelData
                            implicitHeight: 36
                            onClicked: alert.choose(slot.index)
                        }
                    }
                }
            }
        }
    }

    // Return takes the default button, as in a platform alert.
    Shortcut {
        enabled: alert.opened
        sequences: ["Return", "Enter"]
        onActivated: alert.choose(0)
    }
}
