// The sign-in and registration card. Its fields and texts are its model's; Return in the password
// field signs in only in sign-in mode, Return in the confirmation field submits.
import QtQuick
import Lumora

Item {
    id: card
    required property Session s
    property SignInCardModel form
    readonly property bool registering: form !== null && form.signup

    implicitWidth: 360
    implicitHeight: body.implicitHeight + 64

    Shadow {
        anchors.fill: parent
        radius: 24
        blur: 30
        dy: 15
        color: Qt.rgba(0, 0, 0, 0.08)
    }
    Rectangle {
        anchors.fill: parent
        radius: 24
        color: Theme.paper
        border.width: 1
        border.color: Theme.hairline
    }

    Column {
        id: body
        x: 32
        y: 32
        width: 296
        spacing: 16

        Label {
            objectName: "cardTitle"
            text: card.form ? card.form.title : ""
            font.family: Theme.sans
            font.pixelSize: 23
            font.weight: Font.DemiBold
            color: Theme.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Label {
            text: card.form ? card.form.subtitle : ""
            font.family: Theme.sans
            font.pixelSize: 13
            color: Theme.mute
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Column {
            width: parent.width
            spacing: 8
            topPadding: 4

            MonoLabel { text: "账号" }
            Field {
                objectName: "nameField"
                width: parent.width
                placeholderText: card.form ? card.form.namePlaceholder : ""
                text: card.form ? card.form.name : ""
                onTextEdited: card.form.name = text
                label: "账号"
            }
            Column {
                topPadding: 4
                MonoLabel { text: "密码" }
            }
            Field {
                objectName: "passwordField"
                width: parent.width
                echoMode: TextInput.Password
                placeholderText: "至少 8 位"
                text: card.form ? card.form.password : ""
                onTextEdited: card.form.password = text
                onAccepted: card.form.passwordReturned()
                label: "密码"
            }
            // The confirmation, in registration mode only; it grows in and out with the mode.
            Item {
                id: confirmBlock
                objectName: "confirmBlock"
                width: parent.width
                clip: true
                readonly property real fullHeight: confirmColumn.implicitHeight
                visible: height > 0
                height: card.registering ? fullHeight : 0
                opacity: card.registering ? 1 : 0
                Behavior on height {
                    enabled: !Motion.reduce
                    NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
                }
                Behavior on opacity {
                    enabled: !Motion.reduce
                    NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
                }
                Column {
                    id: confirmColumn
                    width: parent.width
                    spacing: 8
                    topPadding: 4
                    MonoLabel { text: "确认密码" }
                    Field {
                        objectName: "confirmField"
                        width: parent.width
                        enabled: card.registering
                        echoMode: TextInput.Password
                        placeholderText: "再次输入密码"
                        text: card.form ? card.form.confirm : ""
                        onTextEdited: card.form.confirm = text
                        onAccepted: card.form.confirmReturned()
                        label: "确认密码"
                    }
                }
            }
        }
        // Off unless the user asks: then this sign-in is kept for the next start.
        Check {
            objectName: "keepCheck"
            text: "保持登录"
            checked: card.s !== null && card.s.keep.on
            onClicked: {
                card.s.keep.on = !card.s.keep.on
                checked = Qt.binding(() => card.s !== null && card.s.keep.on)
            }
        }
        Primary {
            objectName: "submitButton"
            width: parent.width
            blue: true
            text: card.form ? card.form.submitText : ""
            onClicked: card.form.submit()
        }
        Row {
            spacing: 4
            Label {
                objectName: "switchPrompt"
                text: card.form ? card.form.switchPrompt : ""
                font.family: Theme.sans
                font.pixelSize: 12
                color: Theme.mute
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Quiet {
                objectName: "switchButton"
                text: card.form ? card.form.switchText : ""
                tint: Theme.accent
                anchors.verticalCenter: parent.verticalCenter
                onClicked: card.form.switchMode()
            }
        }
    }
}
