// The signed-in layout: the black sidebar and, beside it, the page column with the page title and
// the refresh control, the selected page, and the status line at the bottom.
import QtQuick
import Lumora
import QtQuick.Layouts

Rectangle {
    id: workspace
    required property Session s
    property WorkspaceModel frame
    // The window's root, which keeps where the keyboard goes back after a busy spell.
    property Main main

    // The keyboard to the first control of the page shown: after a sign-in and a page change.
    function focusPage() {
        const root = page.item
        if (!root || !s || !s.signedIn)
            return
        // While the session is busy nothing in the page takes the keyboard; the window then
        // asks again when it is done.
        const first = (root as Item).nextItemInFocusChain(true)
        main.keep(null)
        if (!first || first === root || !first.activeFocusOnTab || !main.within(first, root))
            return
        main.keep(first)
        first.forceActiveFocus(Keyboard.reason)
    }

    color: Theme.paper

    Sidebar {
        id: sidebar
        width: 230
        height: parent.height
        s: workspace.s
        frame: workspace.frame
    }

    ColumnLayout {
        anchors.left: sidebar.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.leftMargin: 26
        anchors.rightMargin: 26
        anchors.topMargin: 44
        anchors.bottomMargin: 14
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            Label {
                objectName: "pageTitle"
                text: workspace.frame ? workspace.frame.title : ""
                font.family: Theme.sans
                font.pixelSize: 19
                font.weight: Font.DemiBold
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item { Layout.fillWidth: true }
            Quiet {
                objectName: "refreshButton"
                text: "刷新"
                symbol: "refresh"
                onClicked: workspace.frame.refresh()
            }
        }

        // The selected page, by file. A page change brings the new page in with a fade and an
        // 8-point rise on the page spring.
        Item {
            id: stage
            Layout.fillWidth: true
            Layout.fillHeight: true

            Spring {
                id: arrive
                response: 0.38
                damping: 0.86
                animated: !Motion.reduce
                target: 1
            }
            function enter() {
                arrive.animated = false
                arrive.target = 0
                arrive.animated = Qt.binding(() => !Motion.reduce)
                arrive.target = 1
            }

            Loader {
                id: page
                objectName: "page"
                width: stage.width
                height: stage.height
                y: (1 - arrive.value) * 8
                opacity: Math.max(0, Math.min(1, arrive.value))
                readonly property string file: workspace.frame ? workspace.frame.pageFile : ""
                onFileChanged: load()
                Component.onCompleted: load()
                function load() {
                    if (file === "")
                        return
                    stage.enter()
                    setSource(file, { s: workspace.s })
                    workspace.focusPage()
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            StatusLine {
                objectName: "status"
                s: workspace.s
                selectable: true
                textWidth: parent.width - (busy ? 22 : 0) - (failed ? 22 : 0)
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
