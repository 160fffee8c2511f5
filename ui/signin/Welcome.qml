// The signed-out page: a soft white ground with a glow, the hero column with the brand, the full
// credit orb and the headline, and beside it the sign-in card with the status row under it.
import QtQuick
import Lumora
import QtQuick.Shapes

Item {
    id: welcome
    required property Session s
    property SignInCardModel form

    // One of the two features under the headline, written out rather than repeated: a
    // repeater's delegate model is a cost of its own before the first frame.
    component Feature: Row {
        id: feature
        required property string text
        required property string symbol
        spacing: 5
        Symbol {
            name: feature.symbol
            size: 11
            color: Theme.mute
            anchors.verticalCenter: parent.verticalCenter
        }
        Label {
            text: feature.text
            font.family: Theme.sans
            font.pixelSize: 10
            color: Theme.mute
            anchors.verticalCenter: parent.verticalCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    // From white 0.98 at the top-leading corner to paper at the bottom-trailing one.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: welcome.width
                y2: welcome.height
                GradientStop { position: 0; color: Theme.white(0.98) }
                GradientStop { position: 1; color: Theme.paper }
            }
            startX: 0
            startY: 0
            PathLine { x: welcome.width; y: 0 }
            PathLine { x: welcome.width; y: welcome.height }
            PathLine { x: 0; y: welcome.height }
            PathLine { x: 0; y: 0 }
        }
    }
    Shadow {
        width: 560
        height: 560
        radius: 280
        blur: 85
        color: Theme.white(0.90, 0.55)
        x: (welcome.width - width) / 2 - 265
        y: (welcome.height - height) / 2 - 130
    }

    Row {
        anchors.centerIn: parent
        spacing: 58

        Column {
            id: hero
            width: 370
            spacing: 20
            anchors.verticalCenter: parent.verticalCenter

            Row {
                spacing: 10
                Mark { size: 36 }
                Label {
                    text: "Lumora"
                    font.family: Theme.sans
                    font.pixelSize: 24
                    font.weight: Font.Bold
                    color: Theme.ink
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Item {
                implicitWidth: orb.implicitWidth + 30
                implicitHeight: orb.implicitHeight + 12
                EnergyOrb {
                    id: orb
                    objectName: "welcomeOrb"
                    x: 30
                    y: 12
                    // No account stands behind it here: a picture, which a screen reader passes by.
                    Accessible.ignored: true
                }
            }
            Lines {
                objectName: "headline"
                text: "好想法，\n值得即刻开始。"
                font.pixelSize: 38
                font.weight: Font.Bold
                spacing: 5
            }
            Lines {
                text: "连接强大模型，释放每一份创造力。\n你的专属 AI 工作空间，已经准备好了。"
                font.pixelSize: 13
                color: Theme.mute
                spacing: 7
            }
            Row {
                spacing: 18
                topPadding: 10
                Feature { text: "独立空间"; symbol: "shield" }
                Feature { text: "多模型支持"; symbol: "layers" }
            }
        }

        Column {
            spacing: 16
            anchors.verticalCenter: parent.verticalCenter

            SignInCard {
                s: welcome.s
                form: welcome.form
            }
            Item {
                width: 340
                height: 40
                anchors.horizontalCenter: parent.horizontalCenter
                StatusLine {
                    objectName: "welcomeStatus"
                    s: welcome.s
                    selectable: false
                    textWidth: 340 - (busy ? 22 : 0) - (failed ? 22 : 0)
                    anchors.centerIn: parent
                }
            }
            // The line doctor's first three steps need no account.
            Quiet {
                objectName: "doctorEntry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "线路诊断"
                symbol: "waveform"
                onClicked: doctorDialog.show()
            }
        }
    }

    Loader {
        id: doctorDialog
        function show() {
            if (!item)
                setSource("DoctorDialog.qml", { objectName: "signedOutDoctor", s: welcome.s, form: welcome.form, full: false })
            item.open()
        }
    }
}
