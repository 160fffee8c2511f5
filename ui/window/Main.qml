// Root view of the main window: the welcome page with the sign-in card while signed out, the
// sidebar and the page column while signed in. It also holds the window's dialogs: the line-test
// confirmation, the sign-out confirmation and the project-folder chooser. Nothing in it accepts
// input while the session is busy.
//
// The first frame shows only the welcome page (the program always starts signed out), so the
// rest is made later: the signed-in layout in the background once the window is on screen (at
// once on a sign-in before that), each dialog the first time it is asked for.
import QtQuick
import Lumora

Item {
    id: main
    required property Session s
    // Set by the shell after the window's first frame; the signed-in layout is then built.
    property bool settled: false
    readonly property bool signedIn: s !== null && s.signedIn
    // Each side takes the keyboard from the one it hides: keys typed on the home page must not
    // reach the sign-in card's fields that no one sees (nor Return sign in again), and after a
    // sign-out none may reach a field of the workspace. Signed in, the keyboard starts at the
    // home page's first control.
    onSignedInChanged: {
        resume = null
        content.forceActiveFocus()
        if (signedIn && workspace.item)
            workspace.item.focusPage()
    }

    // Whether the person works the window with the keyboard, followed from the first key: the
    // focus the views move on their own shows its ring then.
    readonly property bool byKeys: Keyboard.used

    // Where the keyboard goes back once the content takes input again. While the session is
    // busy the content is disabled and the focused control loses the keyboard; the control that
    // had it (or the one a page change or a sign-in meant it for) gets it back at the end.
    property Item resume: null
    function keep(item) {
        resume = item
    }
    // Whether the item is a stop of the Tab order or inside one (the record marked in a list).
    function control(item) {
        for (let at = item; at && at !== content; at = at.parent) {
            if (at.activeFocusOnTab)
                return true
        }
        return false
    }
    function within(item, root) {
        for (let at = item; at; at = at.parent) {
            if (at === root)
                return true
        }
        return false
    }
    Connections {
        target: main.Window.window
        function onActiveFocusItemChanged() {
            const item = main.Window.window.activeFocusItem
            if (item && main.within(item, content) && main.control(item))
                main.resume = item
        }
    }
    Connections {
        target: main.s
        function onBusyChanged() {
            if (!main.s.busy)
                Qt.callLater(main.settle)
        }
    }
    function settle() {
        const window = main.Window.window
        if (!window || (main.s && main.s.busy))
            return
        const now = window.activeFocusItem
        // A dialog or a control has the keyboard: it stays there. (A page that took it from its
        // loader, or the content itself, is no control.)
        if (now && now !== window.contentItem && now !== main
                && (!within(now, content) || control(now)))
            return
        if (resume && resume.visible && resume.enabled && within(resume, content) && control(resume))
            resume.forceActiveFocus(Keyboard.reason)
        else if (signedIn && workspace.item)
            workspace.item.focusPage()
    }

    SignInCardModel {
        id: form
        session: main.s
    }
    WorkspaceModel {
        id: frame
        session: main.s
    }

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
        enabled: main.s !== null && !main.s.busy

        Welcome {
            objectName: "welcome"
            anchors.fill: parent
            s: main.s
            form: form
            opacity: main.signedIn ? 0 : 1
            visible: opacity > 0
            Behavior on opacity {
                enabled: !Motion.reduce
                NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
            }
        }
        Loader {
            id: workspace
            objectName: "workspace"
            anchors.fill: parent
            opacity: main.signedIn ? 1 : 0
            visible: opacity > 0
            Behavior on opacity {
                enabled: !Motion.reduce
                NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
            }
            // Hidden, nothing in it takes the keyboard: the first control gets it once it shows.
            onVisibleChanged: if (visible) Qt.callLater(main.settle)
            // In the background while signed out; a sign-in finishes a load still under way.
            asynchronous: !main.signedIn
            readonly property bool wanted: main.settled || main.signedIn
            onWantedChanged: build()
            Component.onCompleted: build()
            function build() {
                if (wanted && String(source) === "")
                    setSource("Workspace.qml", { s: main.s, frame: frame, main: main })
            }
        }
    }

    // The dialogs are loaded by file name, not written out here as components: a component in
    // this file would have its file, and the controls style it imports, read and compiled with
    // this one, before the first frame that shows none of them.
    Loader {
        id: lineTest
        function make() {
            if (!item)
                setSource("LineTestDialog.qml", { objectName: "lineTest" })
        }
    }
    Connections {
        target: lineTest.item
        function onSend() {
            frame.sendTest()
        }
        function onClosed() {
            frame.closeTest()
        }
    }
    Connections {
        target: main.s ? main.s.launch : null
        function onTestingChanged() {
            if (main.s.launch.testing) {
                lineTest.make()
                lineTest.item.show()
            } else if (lineTest.item) {
                lineTest.item.close()
            }
        }
    }

    Loader {
        id: logout
    }
    Connections {
        target: logout.item
        function onAnswered(index) {
            main.s.answerLogout(index)
        }
    }
    Connections {
        target: main.s
        function onLogoutAsked(message, detail, buttons) {
            // Sign-out can be asked for from the tray panel while this window is hidden.
            Shell.openWindow("main")
            if (!logout.item)
                logout.setSource("Alert.qml", { objectName: "logout" })
            logout.item.ask(message, detail, buttons)
        }
    }

    // The project folder for a terminal launch: the desktop's chooser through the portal, or our
    // own dialog (made the first time it is wanted) where the portal serves none. The session's
    // folderAsked opens it; `closeFolders()` ends an open one as cancelled.
    Chooser {
        id: projectChooser
        objectName: "chooser"
        session: main.s
        window: main.Window.window
        onShowingChanged: {
            if (showing && !folders.item) {
                folders.setSource("FolderChooser.qml", { objectName: "folders", chooser: projectChooser })
                folders.item.open()
            }
        }
    }
    Loader {
        id: folders
    }
    function closeFolders() {
        projectChooser.close()
    }
}
