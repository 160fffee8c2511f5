// Root view of the main window: the welcome page with the sign-in card while signed out, the
// sidebar and the page column while signed in. It also holds the window's dialogs: the line-test
// confirmation, the sign-out confirmation and the project-folder chooser. Nothing in it accepts
// input while the session is busy.
import QtQuick
import Lumora
import QtQuick.Dialogs

Item {
    id: main
    property Session s

    Form {
        id: form
        session: main.s
    }
    Frame {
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
            opacity: main.s && main.s.signedIn ? 0 : 1
            visible: opacity > 0
            Behavior on opacity {
                enabled: !Motion.reduce
                NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
            }
        }
        Workspace {
            objectName: "workspace"
            anchors.fill: parent
            s: main.s
            frame: frame
            opacity: main.s && main.s.signedIn ? 1 : 0
            visible: opacity > 0
            Behavior on opacity {
                enabled: !Motion.reduce
                NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
            }
        }
    }

    LineTestDialog {
        id: lineTest
        objectName: "lineTest"
        onSend: frame.sendTest()
        onClosed: frame.closeTest()
    }
    Connections {
        target: main.s
        function onTestingChanged() {
            if (main.s.testing)
                lineTest.show()
            else
                lineTest.close()
        }
    }

    Alert {
        id: logout
        objectName: "logout"
        onAnswered: index => main.s.answerLogout(index)
    }
    Connections {
        target: main.s
        function onLogoutAsked(message, detail, buttons) {
            // Sign-out can be asked for from the tray panel while this window is hidden.
            Shell.openWindow("relay")
            logout.ask(message, detail, buttons)
        }
    }

    // The project folder for a terminal launch: one folder, no files.
    FolderDialog {
        id: folders
        objectName: "folders"
        modality: Qt.ApplicationModal
        onAccepted: main.s.answerFolder(selectedFolder)
        onRejected: main.s.answerFolder("")
    }
    Connections {
        target: main.s
        function onFolderAsked(accept) {
            folders.acceptLabel = accept
            folders.open()
        }
    }
}
