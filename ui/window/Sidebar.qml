// The black sidebar of the signed-in layout: the brand, the three page entries with the sliding
// highlight and the blue dot of the selected one, the promotion card, the account with its
// menu of the user's switches and its sign-out control, and the version line.
pragma ComponentBehavior: Bound
import QtQuick
import Lumora
import QtQuick.Layouts

Rectangle {
    id: sidebar
    required property Session s
    property WorkspaceModel frame
    readonly property int page: s ? s.page : Session.Home

    color: Theme.sidebarBg

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.hairline
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 56
        anchors.bottomMargin: 24
        spacing: 9

        Row {
            Layout.leftMargin: 8
            Layout.bottomMargin: 36
            spacing: 10
            Mark { size: 36 }
            Column {
                spacing: 3
                anchors.verticalCenter: parent.verticalCenter
                Label {
                    text: "Lumora"
                    font.family: Theme.sans
                    font.pixelSize: 19
                    font.weight: Font.Bold
                    color: "white"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Label {
                    text: "YOUR AI, CONNECTED"
                    font.family: Theme.sans
                    font.pixelSize: 8
                    font.weight: Font.Medium
                    font.letterSpacing: 1.3
                    color: Theme.sidebarMute
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Label {
            Layout.leftMargin: 14
            Layout.bottomMargin: 5
            text: "工作空间"
            font.family: Theme.sans
            font.pixelSize: 10
            font.weight: Font.DemiBold
            color: Theme.sidebarMute
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        // The entries, with the one highlight behind the selected entry that slides on a page change.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: entries.implicitHeight

            Spring {
                id: slide
                response: 0.38
                damping: 0.86
                animated: !Motion.reduce
                target: sidebar.page >= Session.Home && sidebar.page <= Session.History ? sidebar.page * (52 + entries.spacing) : 0
            }
            Rectangle {
                objectName: "highlight"
                width: parent.width
                height: 52
                radius: 14
                y: slide.value
                visible: sidebar.page >= Session.Home && sidebar.page <= Session.History
                color: Qt.rgba(1, 1, 1, 0.14)
            }

            Column {
                id: entries
                width: parent.width
                spacing: 9
                Repeater {
                    model: sidebar.frame ? sidebar.frame.nav : []
                    delegate: HoverLift {
                        id: entry
                        required property string modelData
                        required property int index
                        readonly property bool selected: sidebar.page === index
                        width: entries.width
                        height: 52
                        radius: 14

                        Push {
                            objectName: "nav" + entry.index
                            anchors.fill: parent
                            hoverEnabled: true
                            padding: 0
                            shape: 14
                            ring: "white"
                            text: entry.modelData
                            onClicked: sidebar.frame.pick(entry.index)
                            background: Item {}
                            contentItem: RowLayout {
                                spacing: 12
                                Symbol {
                                    Layout.leftMargin: 12
                                    Layout.preferredWidth: 30
                                    Layout.preferredHeight: 32
                                    name: sidebar.frame.icons[entry.index]
                                    size: 15
                                    color: Qt.rgba(1, 1, 1, entry.selected ? 1.0 : 0.72)
                                }
                                Label {
                                    text: entry.modelData
                                    font.family: Theme.sans
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    color: Qt.rgba(1, 1, 1, entry.selected ? 1.0 : 0.72)
                                    Accessible.ignored: true
                                }
                                Item { Layout.fillWidth: true }
                                Rectangle {
                                    objectName: "dot" + entry.index
                                    Layout.rightMargin: 12
                                    visible: entry.selected
                                    width: 5
                                    height: 5
                                    radius: 2.5
                                    color: Theme.selectionBlue
                                }
                            }
                            // The page shown is the entry a screen reader hears as selected.
                            Accessible.selectable: true
                            Accessible.selected: entry.selected
                        }
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }

        Rectangle {
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            implicitHeight: promo.implicitHeight + 32
            radius: 15
            color: Qt.rgba(1, 1, 1, 0.07)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.12)
            Column {
                id: promo
                x: 16
                y: 16
                spacing: 9
                Label {
                    text: "专注创造，其余交给 AI"
                    font.family: Theme.sans
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: "white"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Label {
                    text: "独立配置 · 自由切换模型"
                    font.family: Theme.sans
                    font.pixelSize: 10
                    color: Theme.sidebarMute
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }

        Column {
            Layout.fillWidth: true
            spacing: 5
            RowLayout {
                width: parent.width
                spacing: 6
                Label {
                    objectName: "accountName"
                    Layout.fillWidth: true
                    text: sidebar.s ? sidebar.s.accountName : ""
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.family: Theme.sans
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: "white"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                AccountMenu { s: sidebar.s }
            }
            Push {
                objectName: "logoutButton"
                text: "退出登录"
                padding: 0
                shape: 4
                ring: "white"
                background: Item {}
                contentItem: Label {
                    text: "退出登录"
                    font.family: Theme.sans
                    font.pixelSize: 10
                    color: Theme.sidebarMute
                    Accessible.ignored: true
                }
                onClicked: sidebar.s.confirmLogout()
            }
        }

        Label {
            Layout.topMargin: 12
            text: "Lumora  /  0.4.0"
            font.family: Theme.sans
            font.pixelSize: 9
            color: Theme.sidebarMute
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
