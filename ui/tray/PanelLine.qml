// One small grey line of the menu panel's credit summary.
import QtQuick
import QtQuick.Layouts
import Lumora

Label {
    font.family: Theme.sans
    font.pixelSize: 11
    color: Theme.mute
    wrapMode: Text.Wrap
    Layout.fillWidth: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
