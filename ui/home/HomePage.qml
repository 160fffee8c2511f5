// The workspace page: the greeting with the status pill, the main button and the credit orb; the
// remaining credit and the plan side by side; the default model with the terminal launch and the
// line test; the start with Codex's own configuration; and the settlement note.
import QtQuick
import Lumora
import QtQuick.Layouts
import QtQuick.Controls.Basic as T

Flickable {
    id: home
    objectName: "home"
    required property Session s
    readonly property bool usable: s !== null && s.usable

    HomePageModel {
        id: figures
        session: home.s
        cardWidth: creditCard.width
    }
    ForecastLine {
        id: forecast
        session: home.s
        shown: home.visible && home.Window.visibility !== Window.Hidden
               && home.Window.visibility !== Window.Minimized
    }
    // The plan's validity follows the clock while the line is on screen.
    Validity {
        id: validity
        session: home.s
        shown: expiry.visible && expiry.Window.visibility !== Window.Hidden
               && expiry.Window.visibility !== Window.Minimized
    }

    contentWidth: width
    contentHeight: column.implicitHeight + 8
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    // Hidden while still, as the other pages' bars: it shows while the page is scrolled.
    T.ScrollBar.vertical: T.ScrollBar {}
    Scroller {
        id: keys
        page: home
    }
    Keys.onPressed: event => keys.press(event)

    ColumnLayout {
        id: column
        x: 4
        y: 4
        width: home.width - 8
        spacing: 18

        // Greeting card.
        Rectangle {
            objectName: "greetingCard"
            Layout.fillWidth: true
            implicitHeight: greeting.implicitHeight + 8
            radius: 18
            border.width: 1
            border.color: Theme.hairline
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.white(0.975) }
                GradientStop { position: 1; color: Theme.white(0.945) }
            }

            RowLayout {
                id: greeting
                x: 18
                y: 4
                width: parent.width - 36
                spacing: 12

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 14

                    Label {
                        text: "让灵感，畅通无阻。"
                        font.family: Theme.sans
                        font.pixelSize: 29
                        font.weight: Font.Bold
                        color: Theme.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Lines {
                        objectName: "greetingText"
                        text: figures.greeting
                        font.pixelSize: 13
                        color: Theme.mute
                        spacing: 6
                    }
                    Rectangle {
                        objectName: "pill"
                        implicitWidth: pillRow.implicitWidth + 24
                        implicitHeight: pillRow.implicitHeight + 16
                        radius: height / 2
                        color: Theme.white(0.94)
                        Row {
                            id: pillRow
                            anchors.centerIn: parent
                            spacing: 7
                            Symbol {
                                objectName: "pillSymbol"
                                property string symbolName: figures.pillSymbol
                                name: symbolName
                                size: 11
                                color: "black"
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Label {
                                objectName: "pillText"
                                text: figures.pillText
                                font.family: Theme.sans
                                font.pixelSize: 11
                                font.weight: Font.Medium
                                color: "black"
                                anchors.verticalCenter: parent.verticalCenter
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                    Primary {
                        objectName: "mainButton"
                        Layout.topMargin: 4
                        blue: true
                        text: figures.mainText
                        symbol: figures.mainSymbol
                        onClicked: figures.go()
                    }
                }
                EnergyOrb {
                    objectName: "homeOrb"
                    Layout.alignment: Qt.AlignVCenter
                    ratio: home.s ? home.s.ratio : 0
                    percent: figures.percent
                }
            }
        }

        // Metrics row: two cards of equal width and the height of the taller one.
        RowLayout {
            Layout.fillWidth: true
            spacing: 14

            Card {
                id: creditCard
                objectName: "creditCard"
                matchRowHeight: true
                Layout.preferredWidth: 1
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 13
                    RowLayout {
                        Layout.fillWidth: true
                        FeatureIcon { symbol: "bolt" }
                        Item { Layout.fillWidth: true }
                        Caption { text: "剩余额度" }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Type.creditSpacing
                        // The amount's size and width follow from the card's width and the texts
                        // alone (29 while it fits, down to 60 %, then cut), never from this row
                        // while it is being laid out.
                        Label {
                            objectName: "creditAmount"
                            Layout.alignment: Qt.AlignBaseline
                            Layout.minimumWidth: figures.creditWidth
                            Layout.preferredWidth: figures.creditWidth
                            Layout.maximumWidth: figures.creditWidth
                            text: figures.credit
                            font.pixelSize: figures.creditSize
                            font.weight: Font.Bold
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Caption {
                            objectName: "creditUnit"
                            Layout.alignment: Qt.AlignBaseline
                            text: "积分"
                        }
                        Item { Layout.fillWidth: true }
                        Label {
                            objectName: "percent"
                            Layout.alignment: Qt.AlignBaseline
                            text: figures.percent
                            font.family: Theme.sans
                            font.pixelSize: Type.creditPercent
                            font.weight: Font.DemiBold
                            color: Theme.accent
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    UsageBar {
                        objectName: "usageBar"
                        Layout.fillWidth: true
                        implicitHeight: 6
                        ratio: home.s ? home.s.ratio : 0
                        percent: figures.percent
                    }
                    Label {
                        objectName: "totalLine"
                        text: figures.total
                        font.family: Theme.sans
                        font.pixelSize: 10
                        color: Theme.mute
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    // The credit's forecast, where the ledger has the days for one: 4 below the
                    // total line it goes with, so that the card is no taller than the plan's.
                    Label {
                        objectName: "forecast"
                        visible: text !== ""
                        Layout.fillWidth: true
                        Layout.topMargin: 4 - parent.spacing
                        text: forecast.text
                        font.family: Theme.sans
                        font.pixelSize: 10
                        color: Theme.mute
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }

            Card {
                objectName: "planCard"
                matchRowHeight: true
                Layout.preferredWidth: 1
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 13
                    RowLayout {
                        Layout.fillWidth: true
                        FeatureIcon { symbol: "crown" }
                        Item { Layout.fillWidth: true }
                        Caption { text: "当前套餐" }
                    }
                    Label {
                        objectName: "planName"
                        Layout.fillWidth: true
                        text: figures.plan
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.sans
                        font.pixelSize: 23
                        font.weight: Font.Bold
                        color: Theme.ink
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Label {
                        id: expiry
                        objectName: "expiry"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 28
                        verticalAlignment: Text.AlignVCenter
                        text: validity.text
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.family: Theme.sans
                        font.pixelSize: 10
                        color: Theme.mute
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Quiet {
                        objectName: "walletButton"
                        text: "兑换积分  →"
                        tint: Theme.accent
                        onClicked: figures.wallet()
                    }
                }
            }
        }

        // The default model, with the terminal launch and the line test.
        Card {
            objectName: "modelCard"
            visible: figures.modelCard
            RowLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 14
                FeatureIcon { symbol: "layers-filled" }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    Label {
                        objectName: "modelLine"
                        Layout.fillWidth: true
                        text: figures.modelLine
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: Theme.sans
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.ink
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Caption { text: "启动后可在 Codex 中切换模型" }
                }
                TerminalMenu {
                    objectName: "terminalButton"
                    s: home.s
                    enabled: home.usable
                }
                Secondary {
                    objectName: "testButton"
                    text: "测试连接"
                    symbol: "waveform"
                    enabled: home.usable
                    onClicked: figures.askTest()
                }
                Secondary {
                    objectName: "doctorButton"
                    text: "线路诊断"
                    onClicked: doctorDialog.show()
                }
            }
        }

        // Codex's own configuration stays untouched; it can be started as it is.
        RowLayout {
            objectName: "configRow"
            Layout.fillWidth: true
            Layout.leftMargin: 5
            Layout.rightMargin: 5
            Symbol {
                name: "shield"
                size: 12
                color: Theme.mute
            }
            Caption { text: "独立工作空间 · 保留原 Codex 配置" }
            Item { Layout.fillWidth: true }
            Quiet {
                objectName: "originalButton"
                text: "用原配置启动 ↗"
                onClicked: figures.original()
            }
        }

        Caption {
            objectName: "note"
            visible: text !== ""
            text: figures.note
        }
    }

    // The line doctor, made the first time it is asked for.
    Loader {
        id: doctorDialog
        function show() {
            if (!item)
                setSource("DoctorDialog.qml", { objectName: "doctor", s: home.s, full: true })
            item.open()
        }
    }
}
