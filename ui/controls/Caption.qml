// A small grey text of the pages: system font 11 in the mute grey.
import QtQuick
import Lumora

Label {
    font.family: Theme.sans
    font.pixelSize: 11
    color: Theme.mute
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
