// A text field without platform bezel: 36 high on the field grey, rounded and edged. It holds
// one line: line breaks typed or pasted into it are dropped before its text changes.
pragma ComponentBehavior: Bound
import QtQuick
import Lumora
import QtQuick.Templates as T

T.TextField {
    id: field
    readonly property bool masked: echoMode === TextInput.Password

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: 36
    leftPadding: 11
    rightPadding: 11
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    font.family: Theme.sans
    font.pixelSize: 13
    font.weight: Font.Normal
    color: masked ? "transparent" : Theme.ink
    placeholderTextColor: Theme.white(0.62)
    selectionColor: Theme.selectionBg
    selectedTextColor: masked ? "transparent" : Theme.ink
    validator: OneLine { id: oneLine }
    passwordCharacter: "\u2022"

    // A hidden entry shows dots as tall as the small letters of the text beside it. The font's
    // own dots are either the width of a Chinese character or a speck, so the mask characters
    // only hold the places (and the cursor's steps) and a dot is drawn over each of them.
    FontMetrics {
        id: metrics
        font: field.font
    }
    Repeater {
        model: field.masked ? field.length : 0
        Rectangle {
            required property int index
            // Where the mask character stands, between the cursor's places before and after it.
            // They move with the text's scrolling, which follows the cursor; the cursor's own
            // rectangle says how far the places lie from the field's edge (its padding).
            readonly property real start: place(index)
            readonly property real end: place(index + 1)
            function place(at) {
                field.displayText
                field.width
                const cursor = field.cursorRectangle
                return field.positionToRectangle(at).x + cursor.x
                        - field.positionToRectangle(field.cursorPosition).x
            }
            // An even width on whole pixels: a circle of odd width drawn from its four rounded
            // corners leaves a light seam through its middle.
            readonly property real across: Math.max(2, 2 * Math.round(metrics.xHeight / 2))
            width: across
            height: across
            radius: across / 2
            x: Math.round((start + end - across) / 2)
            y: Math.round(field.cursorRectangle.y + metrics.ascent - (metrics.xHeight + across) / 2)
            visible: x >= field.leftPadding - 1 && x + width <= field.width - field.rightPadding + 1
            color: Theme.ink
        }
    }
    // The placeholder as the controls' styles draw it, over the empty field.
    Text {
        id: placeholder
        x: field.leftPadding
        y: field.topPadding
        width: field.width - (field.leftPadding + field.rightPadding)
        height: field.height - (field.topPadding + field.bottomPadding)
        text: field.placeholderText
        font: field.font
        color: field.placeholderTextColor
        verticalAlignment: field.verticalAlignment
        visible: !field.length && !field.preeditText
                 && (!field.activeFocus || field.horizontalAlignment !== TextInput.AlignHCenter)
        elide: Text.ElideRight
        renderType: field.renderType
    }
    FocusRing {
        objectName: "focusRing"
        shape: 8
        visible: field.activeFocus && (field.focusReason === Qt.TabFocusReason
                                       || field.focusReason === Qt.BacktabFocusReason
                                       || field.focusReason === Qt.ShortcutFocusReason)
    }
    background: Rectangle {
        radius: 8
        color: Theme.fieldBg
        border.width: 1
        border.color: Theme.hairline
    }
    // The caption the field stands under, or what it holds: its accessible name (the placeholder
    // is its description). Read also where Qt withholds the name of a password field.
    property string label
    // What a value bound to the text shows: bind `text: line(value)` where the value may hold
    // line breaks, which the field drops (its validator changing the text under its binding).
    function line(value) { return oneLine.line(value) }
    Accessible.name: label !== "" ? label : placeholderText
}
