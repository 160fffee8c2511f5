// The wallet page: online recharge (plan tiles, the custom amount and the wait for a checkout), the
// redeem card, and the plan notes with the collapsible rate table. Everything shown comes from
// `WalletPageModel`, every control calls it.
pragma ComponentBehavior: Bound
import QtQuick
import Lumora
import QtQuick.Layouts
import QtQuick.Controls.Basic as T

Flickable {
    id: page
    required property Session s

    WalletPageModel {
        id: wallet
        objectName: "wallet"
        session: page.s
    }

    contentWidth: width
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    T.ScrollBar.vertical: T.ScrollBar {}
    Scroller {
        id: keys
        page: page
    }
    Keys.onPressed: event => keys.press(event)

    // A static text of the page.
    component Words: Label {
        font.family: Theme.sans
        font.pixelSize: 12
        color: Theme.ink
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component Heading: Words {
        font.pixelSize: 14
        font.weight: Font.DemiBold
        Accessible.role: Accessible.Heading
    }
    // A paragraph in the mute grey with two points between its lines.
    component Paragraph: Lines {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Theme.mute
        spacing: 2
    }
    // The ground of a plan tile and of the custom tile: blue-tinted while its checkout is open.
    component Tile: Rectangle {
        property bool selected: false
        radius: 14
        color: selected ? Qt.rgba(Theme.actionBlue.r, Theme.actionBlue.g, Theme.actionBlue.b, 0.06)
                        : Theme.fieldBg
        border.width: 1
        border.color: selected ? Qt.rgba(Theme.actionBlue.r, Theme.actionBlue.g, Theme.actionBlue.b, 0.5)
                               : Theme.hairline
    }
    component Waiting: Symbol {
        name: "clock-filled"
        size: 10
        color: Theme.actionBlue
    }
    component Price: Words {
        font.pixelSize: 19
        font.weight: Font.Bold
    }

    ColumnLayout {
        id: column
        width: page.width
        spacing: 12

        // Online recharge.
        Card {
            objectName: "rechargeCard"
            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    Heading { text: "在线充值" }
                    Item { Layout.fillWidth: true }
                    Row {
                        objectName: "waitingBadge"
                        visible: page.s !== null && page.s.payment.paying
                        spacing: 5
                        Spinner { anchors.verticalCenter: parent.verticalCenter }
                        Words {
                            text: "等待支付结果"
                            font.pixelSize: 11
                            color: Theme.mute
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }

                Words {
                    objectName: "closedText"
                    visible: !wallet.open
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "在线充值暂未开放，请使用下方积分兑换码兑换额度。"
                    color: Theme.mute
                }
                Words {
                    visible: wallet.open
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "选择套餐或输入自定义积分后将自动打开 Stripe 结算页面，支持人民币支付。付款成功后积分自动到账。"
                    color: Theme.mute
                }

                Grid {
                    id: grid
                    objectName: "plans"
                    visible: wallet.open
                    Layout.fillWidth: true
                    columns: 4
                    columnSpacing: 10
                    rowSpacing: 10

                    Repeater {
                        model: wallet.plans
                        delegate: Tile {
                            id: tile
                            required property int index
                            required property string name
                            required property string points
                            required property string days
                            required property string price
                            required property string action
                            required property bool pressable
                            required selected
                            objectName: "plan" + index
                            width: (grid.width - 3 * grid.columnSpacing) / 4
                            implicitHeight: tileColumn.implicitHeight + 28
                            Accessible.role: Accessible.Grouping
                            Accessible.name: name

                            ColumnLayout {
                                id: tileColumn
                                x: 14
                                y: 14
                                width: tile.width - 28
                                spacing: 6

                                RowLayout {
                                    Layout.fillWidth: true
                                    Words {
                                        Layout.fillWidth: true
                                        elide: Text.ElideRight
                                        text: tile.name
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                    }
                                    Waiting { visible: tile.selected }
                                }
                                Words {
                                    text: tile.points
                                    font.weight: Font.Medium
                                }
                                Words {
                                    text: tile.days
                                    font.pixelSize: 11
                                    color: Theme.mute
                                }
                                Item { Layout.preferredHeight: 4 }
                                Price { objectName: "price"; text: tile.price }
                                Primary {
                                    objectName: "buy"
                                    blue: true
                                    text: tile.action
                                    enabled: tile.pressable
                                    onClicked: wallet.buy(tile.index)
                                    Accessible.description: tile.name
                                }
                            }
                        }
                    }
                }

                // The custom number of credits.
                Tile {
                    id: customTile
                    objectName: "customTile"
                    visible: wallet.custom
                    readonly property var face: wallet.customTile
                    selected: face.selected === true
                    Layout.fillWidth: true
                    implicitHeight: customColumn.implicitHeight + 28

                    ColumnLayout {
                        id: customColumn
                        x: 14
                        y: 14
                        width: customTile.width - 28
                        spacing: 8

                        RowLayout {
                            Layout.fillWidth: true
                            Words {
                                text: "自定义积分"
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                            }
                            Item { Layout.fillWidth: true }
                            Waiting { visible: customTile.selected }
                        }
                        Words {
                            objectName: "customNote"
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: customTile.face.note || ""
                            font.pixelSize: 11
                            color: Theme.mute
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            Field {
                                objectName: "customField"
                                Layout.fillWidth: true
                                Layout.preferredWidth: 280
                                Layout.maximumWidth: 280
                                Layout.minimumWidth: 120
                                placeholderText: customTile.face.placeholder || ""
                                text: page.s ? page.s.walletForm.customPoints : ""
                                onTextEdited: page.s.walletForm.customPoints = text
                                // Return buys as the button beside the field does, while it can.
                                onAccepted: if (customTile.face.pressable === true) wallet.buyCustom()
                                label: "自定义积分"
                                Accessible.description: placeholderText
                            }
                            Item { Layout.fillWidth: true }
                            Price {
                                objectName: "customPrice"
                                text: customTile.face.price || ""
                                color: customTile.face.priced ? Theme.ink : Theme.mute
                            }
                            Primary {
                                objectName: "customBuy"
                                blue: true
                                text: customTile.face.action || ""
                                enabled: customTile.face.pressable === true
                                onClicked: wallet.buyCustom()
                                Accessible.description: "自定义积分"
                            }
                        }
                    }
                }

                // The wait for the open checkout.
                Rectangle {
                    objectName: "waitingStrip"
                    visible: wallet.strip
                    Layout.fillWidth: true
                    implicitHeight: stripRow.implicitHeight + 20
                    radius: 12
                    color: Theme.fieldBg

                    RowLayout {
                        id: stripRow
                        x: 12
                        y: 10
                        width: parent.width - 24
                        spacing: 10
                        Spinner {}
                        Words {
                            text: "正在等待 Stripe 支付结果…"
                            color: Theme.mute
                        }
                        Item { Layout.fillWidth: true }
                        Secondary {
                            objectName: "refreshCredit"
                            text: "刷新额度"
                            onClicked: wallet.refresh()
                        }
                        Secondary {
                            objectName: "reopenPayment"
                            text: "重新打开支付页面"
                            onClicked: wallet.reopen()
                        }
                        Quiet {
                            objectName: "cancelPayment"
                            text: "取消支付"
                            onClicked: wallet.cancel()
                        }
                    }
                }
            }
        }

        // Redeem a code.
        Card {
            objectName: "redeemCard"
            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 12

                Heading { text: "兑换积分额度" }
                Words {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "从卖家处获取积分兑换码，粘贴后即可兑换积分额度。"
                    color: Theme.mute
                }
                Field {
                    objectName: "codeField"
                    Layout.fillWidth: true
                    placeholderText: "FW-XXXX-XXXX-XXXX-XXXX-XXXX-XXXX"
                    text: line(page.s ? page.s.walletForm.code : "")
                    onTextEdited: page.s.walletForm.code = text
                    // Return redeems as "确认兑换" does, while it can.
                    onAccepted: if (wallet.redeemable) wallet.redeem()
                    label: "积分兑换码"
                    Accessible.description: placeholderText
                }
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    Primary {
                        objectName: "redeemButton"
                        text: "确认兑换"
                        enabled: wallet.redeemable
                        onClicked: wallet.redeem()
                    }
                }
            }
        }

        // Plan notes and the rate table.
        Card {
            objectName: "notesCard"
            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 11

                Heading { text: "套餐说明" }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    Layout.bottomMargin: 4
                    spacing: 7
                    Repeater {
                        model: wallet.notes
                        delegate: RowLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            Words {
                                text: parent.modelData.name
                                font.weight: Font.Medium
                            }
                            Item { Layout.fillWidth: true }
                            Words {
                                text: parent.modelData.quota
                                font.family: Theme.mono
                                color: Theme.mute
                            }
                        }
                    }
                }
                Paragraph {
                    text: "首次兑换立即生效，到期未用额度失效。本期仍有可用积分时再次充值，积分会累加到当前套餐并顺延有效期；本期用完或到期后再充值将开启新一期。体验版可用模型以当前目录为准。"
                }
                Paragraph {
                    text: "按实际用量结算，不承诺固定使用次数或时长。未返回完整账单的请求可能暂时占用额度。"
                }
                Rectangle {
                    objectName: "notesDivider"
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.hairline
                }

                RateTable {
                    objectName: "rateTable"
                    visible: wallet.rates.count > 0
                    Layout.fillWidth: true
                    wallet: wallet
                }
            }
        }
    }
}
