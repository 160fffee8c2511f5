// The chart above the history page's records: the credits spent on each of the last 30 days as
// one bar per day (empty days stay empty, a day with credits coming in has a mark of its own
// below the line), the day's total over a bar that the pointer rests on, and beside it the
// credits spent per model in the last 7 and 30 days. "导出 CSV" writes the whole ledger.
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Lumora

Card {
    id: chart
    objectName: "usageChart"
    required property Session s
    // What "导出 CSV" starts; the page owns it, for its dialog.
    property Export exporter

    UsageChartModel {
        id: usage
        objectName: "usage"
        session: chart.s
    }

    padding: 18
    Accessible.role: Accessible.Grouping
    Accessible.name: "近 30 天用量"

    contentItem: RowLayout {
        spacing: 20

        // The 30 days.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 10

            // As high as the row of "导出 CSV" beside it, so that both headings share a line.
            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 28
                spacing: 8
                Label {
                    text: "近 30 天用量"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 2
                    color: Theme.ink
                }
                Label {
                    text: "已用"
                    font.pixelSize: 11
                    color: Theme.mute
                }
                Rectangle {
                    implicitWidth: 6
                    implicitHeight: 6
                    radius: 3
                    color: Theme.actionBlue
                    Layout.leftMargin: 6
                }
                Label {
                    text: "积分到账"
                    font.pixelSize: 11
                    color: Theme.mute
                }
            }

            Item {
                id: plot
                objectName: "bars"
                Layout.fillWidth: true
                implicitHeight: 104
                readonly property real slot: width / Math.max(1, bars.count)
                readonly property real barsHeight: 88
                // The day under the pointer, else the one the keyboard is on, or -1.
                readonly property int hovered: pointer.containsMouse
                                               ? Math.max(0, Math.min(bars.count - 1,
                                                                      Math.floor(pointer.mouseX / slot)))
                                               : activeFocus ? current : -1
                // One stop of the Tab order: the arrow keys walk the days (Home and End to the
                // ends), starting at today; the focused day's tip shows and is what a screen
                // reader hears.
                property int current: bars.count - 1
                activeFocusOnTab: !usage.empty
                function mark(index) {
                    current = Math.max(0, Math.min(bars.count - 1, index))
                }
                Keys.onPressed: event => {
                    switch (event.key) {
                    case Qt.Key_Left: mark(current - 1); break
                    case Qt.Key_Right: mark(current + 1); break
                    case Qt.Key_Home: mark(0); break
                    case Qt.Key_End: mark(bars.count - 1); break
                    default: return
                    }
                    event.accepted = true
                }
                Accessible.role: Accessible.List
                Accessible.name: activeFocus && current >= 0 && bars.itemAt(current)
                                 ? bars.itemAt(current).tip : "每日用量"

                FocusRing {
                    shape: 8
                    visible: plot.activeFocus && Keyboard.used
                }

                // The line the bars stand on.
                Rectangle {
                    y: plot.barsHeight
                    width: parent.width
                    height: 1
                    color: Theme.hairline
                }

                Repeater {
                    id: bars
                    model: usage
                    delegate: Item {
                        id: day
                        required property int index
                        required property string date
                        required property real level
                        required property bool spent
                        required property bool gained
                        required property string tip
                        objectName: "bar" + index
                        // Thirty empty days are the one line that says so.
                        visible: !usage.empty
                        x: index * plot.slot
                        width: plot.slot
                        height: plot.height
                        Accessible.role: Accessible.ListItem
                        Accessible.name: tip

                        Rectangle {
                            objectName: "column"
                            visible: day.spent
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.max(3, Math.min(12, plot.slot - 4))
                            radius: Math.min(3, width / 2)
                            // A day with anything spent shows at least a sliver.
                            height: Math.max(2, day.level * (plot.barsHeight - 6))
                            y: plot.barsHeight - height
                            color: plot.hovered === day.index ? Theme.mute : Theme.ink
                            Behavior on height {
                                enabled: !Motion.reduce
                                NumberAnimation { duration: 260; easing.type: Easing.OutCubic }
                            }
                        }
                        Rectangle {
                            objectName: "gain"
                            visible: day.gained
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: plot.barsHeight + 5
                            width: 5
                            height: 5
                            radius: 2.5
                            color: Theme.actionBlue
                        }
                    }
                }

                MouseArea {
                    id: pointer
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.NoButton
                }

                // The day under the pointer: its date and total, above the bars, kept inside.
                Rectangle {
                    id: tipBox
                    objectName: "dayTip"
                    readonly property Item over: plot.hovered >= 0 ? bars.itemAt(plot.hovered) : null
                    visible: over !== null
                    z: 2
                    width: tipText.implicitWidth + 16
                    height: tipText.implicitHeight + 8
                    radius: 8
                    color: Theme.ink
                    // Above the bar's top, over the heading where the bar is tall.
                    y: over ? Math.max(-height - 6, plot.barsHeight - Math.max(
                                           2, over.level * (plot.barsHeight - 6)) - height - 6) : 0
                    x: over ? Math.max(0, Math.min(plot.width - width,
                                                   over.x + over.width / 2 - width / 2)) : 0
                    Label {
                        id: tipText
                        objectName: "dayTipText"
                        x: 8
                        y: 4
                        text: tipBox.over ? tipBox.over.tip : ""
                        font.pixelSize: 11
                        color: Theme.paper
                    }
                }

                Label {
                    objectName: "chartEmpty"
                    visible: usage.empty
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: (plot.barsHeight - height) / 2
                    text: "近 30 天没有积分变动"
                    font.pixelSize: 12
                    color: Theme.mute
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            // The first and the last day under their bars.
            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: bars.count > 0 ? bars.itemAt(0).date : ""
                    font.family: Theme.mono
                    font.pixelSize: 10
                    color: Theme.mute
                }
                Item { Layout.fillWidth: true }
                Label {
                    text: "今天"
                    font.family: Theme.mono
                    font.pixelSize: 10
                    color: Theme.mute
                }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            implicitWidth: 1
            color: Theme.hairline
        }

        // Per model.
        ColumnLayout {
            objectName: "byModel"
            Layout.preferredWidth: 250
            Layout.alignment: Qt.AlignTop
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    text: "按模型"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Secondary {
                    objectName: "exportButton"
                    text: "导出 CSV"
                    implicitHeight: 28
                    leftPadding: 11
                    rightPadding: 11
                    font.pixelSize: 11
                    enabled: chart.exporter && chart.exporter.ready
                    onClicked: chart.exporter.start()
                }
            }

            GridLayout {
                objectName: "modelTotals"
                Layout.fillWidth: true
                columns: 3
                columnSpacing: 10
                rowSpacing: 6

                Label {
                    text: "模型"
                    font.pixelSize: 10
                    color: Theme.mute
                    Layout.fillWidth: true
                }
                Label {
                    text: "近 7 天"
                    font.pixelSize: 10
                    color: Theme.mute
                    Layout.alignment: Qt.AlignRight
                }
                Label {
                    text: "近 30 天"
                    font.pixelSize: 10
                    color: Theme.mute
                    Layout.alignment: Qt.AlignRight
                }

                Repeater {
                    model: usage.models
                    delegate: Label {
                        required property var modelData
                        required property int index
                        objectName: "modelName" + index
                        text: modelData.name
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Layout.row: index + 1
                        Layout.column: 0
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.name + " 近 7 天 " + modelData.week
                                         + " 积分，近 30 天 " + modelData.month + " 积分"
                    }
                }
                Repeater {
                    model: usage.models
                    delegate: Label {
                        required property var modelData
                        required property int index
                        text: modelData.week
                        font.family: Theme.mono
                        font.pixelSize: 11
                        Layout.alignment: Qt.AlignRight
                        Layout.row: index + 1
                        Layout.column: 1
                    }
                }
                Repeater {
                    model: usage.models
                    delegate: Label {
                        required property var modelData
                        required property int index
                        objectName: "modelMonth" + index
                        text: modelData.month
                        font.family: Theme.mono
                        font.pixelSize: 11
                        Layout.alignment: Qt.AlignRight
                        Layout.row: index + 1
                        Layout.column: 2
                    }
                }

                Label {
                    objectName: "modelsEmpty"
                    visible: usage.models.length === 0
                    Layout.row: 1
                    Layout.column: 0
                    Layout.columnSpan: 3
                    text: "近 30 天尚未使用模型"
                    font.pixelSize: 12
                    color: Theme.mute
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Rectangle {
                    Layout.row: 5
                    Layout.column: 0
                    Layout.columnSpan: 3
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.hairline
                }
                Label {
                    Layout.row: 6
                    Layout.column: 0
                    text: "合计"
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "weekTotal"
                    Layout.row: 6
                    Layout.column: 1
                    text: usage.week
                    font.family: Theme.mono
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    Layout.alignment: Qt.AlignRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "近 7 天合计 " + text + " 积分"
                }
                Label {
                    objectName: "monthTotal"
                    Layout.row: 6
                    Layout.column: 2
                    text: usage.month
                    font.family: Theme.mono
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    Layout.alignment: Qt.AlignRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "近 30 天合计 " + text + " 积分"
                }
            }

            Label {
                objectName: "exportResult"
                visible: chart.exporter && chart.exporter.result !== ""
                text: chart.exporter ? chart.exporter.result : ""
                font.pixelSize: 11
                color: chart.exporter && chart.exporter.failed ? Theme.danger : Theme.mute
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideMiddle
                Layout.fillWidth: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
