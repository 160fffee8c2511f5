// The palette and type faces every view draws with.
pragma Singleton
import QtQuick
import Lumora

QtObject {
    readonly property color ink: "#000000"
    readonly property color accent: "#000000"
    readonly property color accentPressed: Qt.rgba(0.10, 0.10, 0.10, 1)
    readonly property color actionBlue: Qt.rgba(66 / 255, 66 / 255, 245 / 255, 1)
    readonly property color actionBluePressed: Qt.rgba(50 / 255, 50 / 255, 210 / 255, 1)
    readonly property color selectionBlue: Qt.rgba(66 / 255, 66 / 255, 245 / 255, 1)
    readonly property color mute: Qt.rgba(0.43, 0.43, 0.43, 1)
    readonly property color hairline: Qt.rgba(0.89, 0.89, 0.89, 1)
    readonly property color sidebarBg: "#000000"
    readonly property color sidebarMute: Qt.rgba(0.68, 0.68, 0.68, 1)
    readonly property color paper: "#ffffff"
    readonly property color fieldBg: Qt.rgba(0.97, 0.97, 0.97, 1)
    readonly property color selectionBg: Qt.rgba(0.92, 0.92, 0.92, 1)
    readonly property color danger: "#000000"

    // A grey of white component w, for the few fixed greys of the drawings.
    function white(w, opacity) {
        return Qt.rgba(w, w, w, opacity === undefined ? 1 : opacity)
    }

    readonly property string sans: Type.sans
    readonly property string mono: Type.mono
    readonly property string symbols: Symbols.family
}
