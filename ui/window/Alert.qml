// A modal two-button confirmation over the window: a title, a message and the buttons in the
// order given, the first being the default (filled, at the trailing end, taken by Return). Any
// other way of closing it (Escape) counts as the last button. `answered` tells which one.
import QtQuick
import Lumora

Sheet {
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

    width: 340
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
                            id: primary
                            objectName: "alertButton" + slot.index
                            Component.onCompleted: alert.defaultButton = primary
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
}
