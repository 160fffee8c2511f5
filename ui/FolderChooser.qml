// The project-folder chooser of a terminal launch: one folder, no files, modal to the program.
// A file of its own so that QtQuick.Dialogs is loaded only when a folder is first asked for.
import QtQuick
import QtQuick.Dialogs

FolderDialog {
    objectName: "folders"
    modality: Qt.ApplicationModal
}
