// A text of several lines with `spacing` points of extra room between its lines.
import QtQuick
import Lumora

Label {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
