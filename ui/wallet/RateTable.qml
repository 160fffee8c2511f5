// The wallet page's rate table: a disclosure, collapsed at first, that opens onto the per-model
// prices per million tokens (credits and their yuan, and the upstream list price) in a table
// that scrolls sideways, and the footnote on how the figures are converted.
pragma ComponentBehavior: Bound
import QtQuick
import Lumora
import QtQuick.Layouts
import QtQuick.Controls.Basic as T

ColumnLayout {
    id: group
    property WalletPageModel wallet
    property bool expanded: false

    readonly property int nameWidth: 132
    readonly property int cellWidth: 116
    readonly property int rowWidth: 20 + nameWidth + cellWidth * (wallet ? wallet.columns.length : 0)

    spacing: 8

    Push {
        id: disclosure
        objectName: "rateToggle"
        Layout.fillWidth: true
        padding: 0
        shape: 4
        font.family: Theme.sans
        font.pixelSize: 12
        font.weight: Font.Medium
        contentItem: Row {
            spacing: 6
            Symbol {
                name: group.expanded ? "chevron-down" : "chevron-right"
                size: 14
                color: Theme.mute
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                text: disclosure.text
                font: disclosure.font
                color: disclosure.down ? Theme.mute : Theme.ink
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
        }
        background: Item {}
        text: "查看模型计费详情 · 每百万 Token"
        onClicked: group.expanded = !group.expanded

        Accessible.description: group.expanded ? "已展开" : "已收起"
    }

    ColumnLayout {
        objectName: "rateDetails"
        visible: group.expanded
        Layout.fillWidth: true
        Layout.topMargin: 4
        spacing: 8

        Flickable {
            id: across
            objectName: "rateScroll"
            Layout.fillWidth: true
            implicitHeight: table.height
            contentWidth: table.width
            contentHeight: table.height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Rectangle {
                id: table
                width: group.rowWidth
                height: rows.implicitHeight
                radius: 10
                color: Theme.paper

                Column {
                    id: rows
                    width: parent.width

                    // Header row on the field grey, its top corners rounded with the table's.
                    Item {
                        width: parent.width
                        height: header.implicitHeight + 16
                        Rectangle {
                            anchors.fill: parent
                            radius: 10
                            color: Qt.rgba(Theme.fieldBg.r, Theme.fieldBg.g, Theme.fieldBg.b, 0.7)
                        }
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: parent.height / 2
                            color: Qt.rgba(Theme.fieldBg.r, Theme.fieldBg.g, Theme.fieldBg.b, 0.7)
                        }
                        Row {
                            id: header
                            x: 10
                            y: 8
                            Repeater {
                                model: ["模型", ...(group.wallet ? group.wallet.columns : [])]
                                delegate: Label {
                                    required property string modelData
                                    required property int index
                                    width: index === 0 ? group.nameWidth : group.cellWidth
                                    text: modelData
                                    font.family: Theme.sans
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                    color: Theme.mute
                                    elide: Text.ElideRight
                                    Accessible.role: Accessible.ColumnHeader
                                    Accessible.name: text
                                }
                            }
                        }
                    }

                    Repeater {
                        model: group.wallet ? group.wallet.rates : null
                        delegate: Column {
                            id: modelRow
                            required property int index
                            required property string name
                            required property string modelId
                            required property var cells
                            objectName: "rateRow" + index
                            width: rows.width

                            Item {
                                width: parent.width
                                height: line.implicitHeight + 14
                                Row {
                                    id: line
                                    x: 10
                                    y: 7
                                    Label {
                                        objectName: "modelName"
                                        width: group.nameWidth
                                        text: modelRow.name
                                        font.family: Theme.sans
                                        font.pixelSize: 11
                                        font.weight: Font.DemiBold
                                        color: Theme.ink
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        Accessible.role: Accessible.RowHeader
                                        Accessible.name: text
                                        Accessible.description: modelRow.modelId

                                        // Hover help: the model's identifier.
                                        HoverHandler { id: nameHover }
                                        T.ToolTip.visible: nameHover.hovered && modelRow.modelId !== ""
                                        T.ToolTip.text: modelRow.modelId
                                        T.ToolTip.delay: 500
                                    }
                                    Repeater {
                                        model: modelRow.cells
                                        delegate: Column {
                                            required property var modelData
                                            width: group.cellWidth
                                            spacing: 2
                                            Label {
                                                width: parent.width
                                                text: parent.modelData.charge
                                                font.family: Theme.mono
                                                font.pixelSize: 11
                                                font.weight: Font.Medium
                                                color: Theme.ink
                                                fontSizeMode: Text.HorizontalFit
                                                minimumPixelSize: 7 // 65 % of 11
                                                elide: Text.ElideRight
                                                Accessible.role: Accessible.Cell
                                                Accessible.name: text
                                            }
                                            Label {
                                                width: parent.width
                                                text: parent.modelData.official
                                                font.family: Theme.mono
                                                font.pixelSize: 10
                                                color: Theme.mute
                                                fontSizeMode: Text.HorizontalFit
                                                minimumPixelSize: 7 // 70 % of 10
                                                elide: Text.ElideRight
                                                Accessible.role: Accessible.Cell
                                                Accessible.name: text
                                            }
                                        }
                                    }
                                }
                            }
                            Rectangle {
                                objectName: "rateDivider"
                                visible: modelRow.index < (group.wallet ? group.wallet.rates.count : 0) - 1
                                width: parent.width
                                height: 1
                                color: Theme.hairline
                            }
                        }
                    }
                }

                // The edge, drawn over the header's ground.
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.hairline
                }
            }
        }

        Lines {
            objectName: "footnote"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: group.wallet ? group.wallet.footnote : ""
            font.pixelSize: 11
            color: Theme.mute
            spacing: 2
        }
    }
}
