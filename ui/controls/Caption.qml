// A small grey text of the pages: the system font at the caption size (Type) in the mute grey.
import QtQuick
import Lumora

Label {
    font.family: Theme.sans
    font.pixelSize: Type.caption
    color: Theme.mute
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
