// The tray's panel: a 300-point column that repeats the core of the main window: the credit
// summary, starting Codex, the start with the user's own configuration, the redeem form, the
// notice and the ways to the main window and to signing out. The tray places, shows and hides
// the window; the panel itself never closes it.
import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Lumora
import QtQuick.Controls.Basic as T

Window {
    id: panel
    objectName: "panel"
    title: "Lumora"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: shadow ? "transparent" : Theme.paper
    width: face.width + 2 * margin
    height: face.height + 2 * margin
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    visible: false

    required property Session s
    // Where a compositor blends windows with what lies below, the panel floats on a shadow of
    // its own in a translucent window `margin` wider on each side; the tray decides before the
    // window is first shown. Without one the window is the panel, its edge drawn inside it.
    property bool shadow: false
    readonly property int margin: shadow ? 20 : 0
    // The panel as it stands on the screen, without the room for the shadow.
    readonly property alias face: face

    Shadow {
        visible: panel.shadow
        anchors.fill: face
        radius: face.radius
        blur: 24
        dy: 6
        color: Qt.rgba(0, 0, 0, 0.22)
    }
    // The panel's ground and its edge, which sets it off from a white window below it.
    Rectangle {
        id: face
        objectName: "face"
        x: panel.margin
        y: panel.margin
        width: 300
        height: column.implicitHeight + 28
        radius: panel.shadow ? 12 : 0
        color: Theme.paper
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.16)
    }

    // Opens the main window, or brings it forward, and gives it the focus.
    function showWindow() {
        Shell.openWindow("main")
    }

    MenuPanelModel {
        id: facts
        session: panel.s
        shown: panel.visible && panel.visibility !== Window.Minimized
    }
    ForecastLine {
        id: forecast
        session: panel.s
        shown: panel.visible && panel.visibility !== Window.Minimized
    }
    // The plan's validity follows the clock while the panel shows it.
    Validity {
        id: validity
        session: panel.s
        shown: expiry.visible && panel.visible && panel.visibility !== Window.Minimized
    }

    ColumnLayout {
        id: column
        x: face.x + 14
        y: face.y + 14
        width: face.width - 28
        spacing: 11

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Mark { size: 22 }
            Label {
                text: "Lumora"
                font.family: Theme.sans
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.ink
            }
            // The flexible space and the account name in one: the name takes what is left,
            // right-aligned, and is shortened in the middle when it does not fit.
            Label {
                objectName: "accountName"
                visible: panel.s.signedIn
                text: panel.s.accountName
                font.family: Theme.sans
                font.pixelSize: 11
                color: Theme.mute
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideMiddle
                maximumLineCount: 1
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Rectangle {
            color: Theme.hairline
            implicitHeight: 1
            Layout.fillWidth: true
        }

        // Signed in.
        ColumnLayout {
            objectName: "signedIn"
            visible: panel.s.signedIn
            spacing: 11
            Layout.fillWidth: true

            ColumnLayout {
                spacing: 9
                Layout.fillWidth: true

                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Label {
                        objectName: "percent"
                        text: facts.percent
                        font.family: Theme.mono
                        font.pixelSize: 25
                        font.weight: Font.DemiBold
                        color: Theme.accent
                        Layout.alignment: Qt.AlignBaseline
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Label {
                        objectName: "plan"
                        text: facts.plan
                        font.family: Theme.sans
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Theme.ink
                        leftPadding: 7
                        rightPadding: 7
                        topPadding: 2
                        bottomPadding: 2
                        Layout.alignment: Qt.AlignBaseline
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Item { Layout.fillWidth: true }
                    Label {
                        objectName: "credits"
                        text: facts.credits
                        font.family: Theme.mono
                        font.pixelSize: 11
                        color: Theme.mute
                        Layout.alignment: Qt.AlignBaseline
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }

                UsageBar {
                    objectName: "usageBar"
                    ratio: panel.s.ratio
                    percent: facts.percent
                    implicitHeight: 4
                    Layout.fillWidth: true
                }

                PanelLine {
                    objectName: "today"
                    text: facts.today
                }
                PanelLine {
                    objectName: "forecast"
                    visible: text !== ""
                    text: forecast.text
                }
                PanelLine {
                    id: expiry
                    objectName: "expiry"
                    text: validity.text
                }
                PanelLine {
                    objectName: "held"
                    visible: text !== ""
                    text: facts.held
                }
                PanelLine {
                    objectName: "queued"
                    visible: text !== ""
                    text: facts.queued
                }
            }

            Primary {
                objectName: "launch"
                blue: true
                text: panel.s.usable ? "启动 Codex" : "暂无可用额度"
                enabled: panel.s.usable
                Layout.fillWidth: true
                onClicked: panel.s.launch.runDesktop()
            }
            // The most recent project folder, a terminal there in one press.
            Secondary {
                objectName: "recentTerminal"
                visible: facts.recent !== ""
                text: facts.recent
                symbol: "terminal"
                enabled: panel.s.usable
                Layout.fillWidth: true
                onClicked: facts.openRecent()
                Accessible.description: facts.recentFolder
                HoverHandler { id: recentHover }
                T.ToolTip.visible: recentHover.hovered
                T.ToolTip.text: facts.recentFolder
                T.ToolTip.delay: 500
            }
            Secondary {
                objectName: "original"
                text: "还原配置 · 用原配置启动 Codex"
                Layout.fillWidth: true
                onClicked: panel.s.launch.launchOriginal()
            }

            Rectangle {
                color: Theme.hairline
                implicitHeight: 1
                Layout.fillWidth: true
            }

            RowLayout {
                Layout.fillWidth: true
                MonoLabel { text: "积分兑换码" }
                Item { Layout.fillWidth: true }
                Quiet {
                    objectName: "recharge"
                    visible: facts.plans
                    text: "在线充值  →"
                    tint: Theme.accent
                    onClicked: {
                        panel.s.page = Session.Wallet
                        panel.showWindow()
                    }
                }
            }

            RowLayout {
                spacing: 8
                Layout.fillWidth: true
                Field {
                    objectName: "code"
                    label: "积分兑换码"
                    placeholderText: "FW-XXXX-..."
                    text: line(panel.s.walletForm.code)
                    onTextEdited: panel.s.walletForm.code = text
                    onAccepted: if (facts.redeemable) panel.s.walletForm.redeem()
                    Layout.fillWidth: true
                }
                Primary {
                    objectName: "redeem"
                    text: "兑换"
                    enabled: facts.redeemable
                    onClicked: panel.s.walletForm.redeem()
                }
            }

            Label {
                objectName: "notice"
                visible: panel.s.notice !== ""
                text: panel.s.notice
                font.family: Theme.sans
                font.pixelSize: 11
                color: panel.s.failed ? Theme.danger : Theme.mute
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            RowLayout {
                Layout.fillWidth: true
                Quiet {
                    objectName: "openMain"
                    text: "打开主窗口"
                    onClicked: panel.showWindow()
                }
                Item { Layout.fillWidth: true }
                Quiet {
                    objectName: "logout"
                    text: "退出登录"
                    onClicked: panel.s.confirmLogout()
                }
            }
        }

        // Signed out.
        ColumnLayout {
            objectName: "signedOut"
            visible: !panel.s.signedIn
            spacing: 11
            Layout.fillWidth: true

            Label {
                text: "尚未登录。打开主窗口登录后，这里会显示额度进度。"
                font.family: Theme.sans
                font.pixelSize: 12
                color: Theme.mute
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Primary {
                objectName: "signIn"
                text: "打开主窗口登录"
                Layout.fillWidth: true
                onClicked: panel.showWindow()
            }
        }
    }
}
