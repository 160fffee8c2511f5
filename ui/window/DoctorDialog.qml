// The line doctor over the window: its steps, each with a mark, a time and one line, the line
// under them, and "开始诊断" (the default, taken by Return), "复制诊断信息" and "关闭". The intro
// says before the first run what a full run sends. Closing it (also with Escape) stops a run
// under way.
import QtQuick
import Lumora

Sheet {
    id: dialog
    required property Session s
    // The sign-in card's fields, for the signed-out run (their passwords never reach the report).
    property SignInCardModel form
    // The seven steps of the signed-in account, or the three that need no account.
    property bool full: false

    width: 460
    heading: "线路诊断"
    // Return starts a run while the keyboard is on no other button, as in every dialog of ours.
    defaultButton: startButton

    DoctorModel {
        id: doctor
        objectName: "doctorModel"
        session: dialog.s
        form: dialog.form
        full: dialog.full
    }

    onClosed: doctor.stop()

    // A full run belongs to its account: a sign-out closes it.
    Connections {
        target: dialog.s
        function onSignedInChanged() {
            if (dialog.full)
                dialog.close()
        }
    }

    contentItem: Column {
        spacing: 16
        Column {
            width: parent.width
            spacing: 8
            Label {
                objectName: "doctorTitle"
                width: parent.width
                text: dialog.heading
                font.family: Theme.sans
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Label {
                objectName: "doctorIntro"
                width: parent.width
                text: doctor.intro
                wrapMode: Text.Wrap
                font.family: Theme.sans
                font.pixelSize: 12
                color: Theme.mute
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Column {
            objectName: "doctorSteps"
            width: parent.width
            spacing: 10
            Repeater {
                model: doctor.steps
                delegate: Item {
                    id: row
                    required property var modelData
                    required property int index
                    objectName: "doctorStep" + index
                    width: parent.width
                    height: Math.max(mark.height, texts.implicitHeight)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.spoken

                    Item {
                        id: mark
                        width: 16
                        height: 16
                        y: 1
                        Spinner {
                            anchors.centerIn: parent
                            visible: row.modelData.state === "running"
                        }
                        Symbol {
                            anchors.centerIn: parent
                            visible: row.modelData.state !== "running"
                            size: 14
                            name: row.modelData.state === "passed" ? "check-circle"
                                : row.modelData.state === "failed" ? "alert-circle"
                                : row.modelData.state === "noted" ? "checkmark" : "minus"
                            color: row.modelData.state === "passed" || row.modelData.state === "failed"
                                   ? Theme.ink : Theme.mute
                        }
                    }
                    Column {
                        id: texts
                        anchors.left: mark.right
                        anchors.leftMargin: 10
                        anchors.right: parent.right
                        spacing: 3
                        Item {
                            width: parent.width
                            height: heading.implicitHeight
                            Label {
                                id: heading
                                anchors.left: parent.left
                                anchors.right: time.left
                                anchors.rightMargin: 8
                                text: (row.index + 1) + ". " + row.modelData.title
                                elide: Text.ElideRight
                                font.family: Theme.sans
                                font.pixelSize: 13
                                font.weight: row.modelData.state === "failed" ? Font.Bold : Font.DemiBold
                                color: row.modelData.state === "waiting" ? Theme.mute : Theme.ink
                                Accessible.ignored: true
                            }
                            MonoLabel {
                                id: time
                                anchors.right: parent.right
                                anchors.verticalCenter: heading.verticalCenter
                                text: row.modelData.state === "waiting" ? "未运行" : row.modelData.time
                                Accessible.ignored: true
                            }
                        }
                        Label {
                            objectName: "doctorLine" + row.index
                            width: parent.width
                            visible: text !== ""
                            text: row.modelData.line
                            wrapMode: Text.Wrap
                            font.family: Theme.sans
                            font.pixelSize: 12
                            color: row.modelData.state === "failed" ? Theme.ink : Theme.mute
                            Accessible.ignored: true
                        }
                        // What was found on the way: the Codex paths and version, the issuer.
                        Label {
                            objectName: "doctorDetails" + row.index
                            width: parent.width
                            visible: text !== ""
                            text: row.modelData.details
                            wrapMode: Text.WrapAnywhere
                            spacing: 2
                            font.family: Theme.sans
                            font.pixelSize: 10
                            color: Theme.mute
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }

        Label {
            objectName: "doctorSummary"
            width: parent.width
            visible: text !== ""
            text: doctor.summary
            wrapMode: Text.Wrap
            font.family: Theme.sans
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: Theme.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Row {
            anchors.right: parent.right
            spacing: 10
            layoutDirection: Qt.RightToLeft
            Primary {
                id: startButton
                objectName: "doctorStart"
                text: doctor.startText
                implicitHeight: 36
                enabled: !doctor.running
                onClicked: doctor.start()
            }
            Secondary {
                objectName: "doctorClose"
                text: "关闭"
                implicitHeight: 36
                onClicked: dialog.close()
            }
            Secondary {
                objectName: "doctorCopy"
                text: "复制诊断信息"
                implicitHeight: 36
                onClicked: doctor.copy()
            }
        }
    }
}
