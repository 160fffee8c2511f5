// Root view of the main window. Until the sign-in page and the signed-in layout arrive it shows
// the welcome ground: the soft background, the brand row and the full credit orb.
import QtQuick
import Lumora

Item {
    id: main

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.white(0.98) }
            GradientStop { position: 1; color: Theme.paper }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 20
        Row {
            spacing: 10
            Mark { size: 36 }
            Text {
                text: "Lumora"
                font.family: Theme.sans
                font.pixelSize: 24
                font.weight: Font.Bold
                color: Theme.ink
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        EnergyOrb {}
    }
}
