// A content block drawn as a card: the card padding (Type) on white, rounded and edged.
// With `matchRowHeight` a card grows to the height of its row; otherwise it keeps its own height.
import QtQuick
import Lumora
import QtQuick.Layouts
import QtQuick.Controls.Basic as T

T.Pane {
    property bool matchRowHeight: false

    padding: Type.cardPadding
    Layout.fillWidth: true
    Layout.fillHeight: matchRowHeight
    Layout.alignment: Qt.AlignTop
    background: Rectangle {
        radius: 18
        color: Theme.paper
        border.width: 1
        border.color: Theme.hairline
    }
}
