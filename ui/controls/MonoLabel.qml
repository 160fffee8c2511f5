// A short monospaced caption above a field or section.
import QtQuick
import Lumora

Label {
    font.family: Theme.mono
    font.pixelSize: 10
    font.weight: Font.DemiBold
    font.letterSpacing: 0.8
    color: Theme.mute
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
