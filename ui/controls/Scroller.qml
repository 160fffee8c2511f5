// The keyboard on a page taller than the window: the focused control scrolls into view (with a
// margin for its ring), and the page scrolls with the keys a reader expects, the arrows by a
// line, Page Up and Page Down by a screen less a line, Home and End to the ends. The page hands
// the keys its controls leave to `press`.
import QtQuick

QtObject {
    id: scroller
    required property Flickable page
    readonly property real line: 40
    readonly property real margin: 12
    readonly property real bottom: Math.max(0, page.contentHeight - page.height)

    function to(y) {
        page.contentY = Math.max(0, Math.min(y, bottom))
    }

    function reveal(item) {
        if (!item || !page.contentItem)
            return
        let inside = false
        for (let at = item; at; at = at.parent) {
            if (at === page.contentItem) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        const box = item.mapToItem(page.contentItem, 0, 0, item.width, item.height)
        if (box.y - margin < page.contentY)
            to(box.y - margin)
        else if (box.y + box.height + margin > page.contentY + page.height)
            to(Math.min(box.y - margin, box.y + box.height + margin - page.height))
    }

    function press(event) {
        const step = page.height - line
        switch (event.key) {
        case Qt.Key_Down: to(page.contentY + line); break
        case Qt.Key_Up: to(page.contentY - line); break
        case Qt.Key_PageDown: to(page.contentY + step); break
        case Qt.Key_PageUp: to(page.contentY - step); break
        case Qt.Key_Home: to(0); break
        case Qt.Key_End: to(bottom); break
        default: event.accepted = false; return
        }
        event.accepted = true
    }

    property Connections follow: Connections {
        target: scroller.page.Window.window
        function onActiveFocusItemChanged() {
            scroller.reveal(scroller.page.Window.window.activeFocusItem)
        }
    }
}
