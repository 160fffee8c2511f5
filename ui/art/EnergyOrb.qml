// The large credit orb: a white disk between two slowly counter-rotating dashed rings, ringed by
// the credit arc with its flowing colours and carrying the model carousel. It bobs, tilts toward
// the pointer and gives way slightly under it. With reduced motion nothing moves by itself and
// nothing follows the pointer; with its window hidden nothing animates. The idle motion comes from
// one clock (Orb); the parts that do not change from frame to frame are drawn once into a layer
// and kept as a plain image of it, and the rings and the arc recolour only their own pixels, so a
// frame costs a few image copies over the rings' square.
import QtQuick
import Lumora

Item {
    id: root
    property real ratio: 1.0
    // The remaining share as the page around the orb writes it, which is what a screen reader
    // says of the orb. Without a figure of its own (the welcome page's full orb) the page shows
    // the ratio as the tray writes it.
    property string percent: Formats.roundedPercent(ratio)
    property real coreDiameter: 168
    readonly property alias orb: orb
    readonly property bool live: visible && Window.window !== null && Window.window.visible
                                 && Window.window.visibility !== Window.Minimized

    // What is moving right now.
    readonly property bool bobbing: orb.bobbing
    readonly property bool turning: orb.turning
    readonly property bool settling: give.running || reach.running

    implicitWidth: 250
    implicitHeight: 250

    Orb {
        id: orb
        ratio: root.ratio
        reduceMotion: Motion.reduce
        live: root.live
        size: 250
    }

    // The pointer offset, eased so that the tilt and the layer shifts follow it smoothly.
    property real px: orb.pointer.x
    property real py: orb.pointer.y
    Behavior on px { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
    Behavior on py { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }

    Spring {
        id: give
        target: orb.scale
        response: 0.35
        damping: 0.75
        animated: !Motion.reduce
    }
    Spring {
        id: reach
        target: orb.arc
        response: 0.8
        damping: 0.8
        animated: !Motion.reduce
    }

    Item {
        id: square
        width: 250
        height: 250
        y: orb.bob

        transform: [
            Rotation {
                origin.x: 125
                origin.y: 125
                axis { x: 0; y: 1; z: 0 }
                angle: root.px * 11
            },
            Rotation {
                origin.x: 125
                origin.y: 125
                axis { x: 1; y: 0; z: 0 }
                angle: -root.py * 11
            },
            Scale {
                origin.x: 125
                origin.y: 125
                xScale: give.value
                yScale: give.value
            }
        ]

        HoverHandler {
            onPointChanged: if (hovered) orb.track(point.position.x, point.position.y)
            onHoveredChanged: if (!hovered) orb.leave()
        }

        DashedRing {
            objectName: "outerRing"
            diameter: 232
            width: 234
            height: 234
            strokeColor: Theme.white(0.48, 0.25)
            x: (250 - width) / 2 - root.px
            y: (250 - height) / 2 - root.py
            turn: orb.outerTurn
        }
        DashedRing {
            objectName: "innerRing"
            diameter: 202
            width: 204
            height: 204
            strokeColor: Theme.white(0.48, 0.22)
            x: (250 - width) / 2 - 3 * root.px
            y: (250 - height) / 2 - 3 * root.py
            turn: orb.innerTurn
        }

        Item {
            id: core
            objectName: "core"
            width: 250
            height: 250
            x: 5 * root.px
            y: 5 * root.py

            // Everything of the core that never changes, drawn once and kept as one image; larger
            // than the square so that the shadow fits. Once drawn, it shows as a still picture
            // (Snapshot), which costs nothing while the rings and the arc move; a change of the
            // core's size takes a new one.
            Item {
                id: still
                x: -20
                y: -20
                width: 290
                height: 300
                layer.enabled: true
                visible: !snapshot.ready

                Connections {
                    target: root
                    function onLiveChanged() { if (root.live && !snapshot.ready) snapshot.take() }
                    function onCoreDiameterChanged() {
                        snapshot.clear()
                        // Later, the orb may be gone (its context cleared): root is null then.
                        Qt.callLater(function () { if (root && root.live) snapshot.take() })
                    }
                }
                Component.onCompleted: Qt.callLater(function () { if (root && root.live) snapshot.take() })

                Item {
                    x: 20
                    y: 20
                    width: 250
                    height: 250

                    Shadow {
                        anchors.fill: disk
                        radius: width / 2
                        blur: 20
                        dy: 14
                        color: Qt.rgba(0, 0, 0, 0.12)
                    }
                    // A diagonal gradient from the top-leading to the bottom-trailing corner: a
                    // vertical gradient on a circle turned by 45 degrees, its stops moved to where
                    // the circle meets the corner-to-corner line.
                    Rectangle {
                        id: disk
                        width: root.coreDiameter
                        height: width
                        radius: width / 2
                        anchors.centerIn: parent
                        rotation: -45
                        gradient: Gradient {
                            GradientStop { position: 0; color: Theme.white(0.9766) }
                            GradientStop { position: 0.5; color: Theme.white(0.92) }
                            GradientStop { position: 1; color: Theme.white(0.8210) }
                        }
                    }
                    Rectangle {
                        width: 167
                        height: 167
                        radius: width / 2
                        anchors.centerIn: parent
                        color: "transparent"
                        border.width: 2
                        border.color: Qt.rgba(1, 1, 1, 0.6)
                    }
                    Symbol {
                        name: "sparkle"
                        size: 23
                        color: "black"
                        x: 125 + 91 - width / 2
                        // Whole points: a layer, drawn upside down, and its picture round halves
                        // apart.
                        y: Math.floor(125 - 67 - height / 2)
                    }
                    Item {
                        width: 10
                        height: 10
                        x: 125 - 98 - 5
                        y: 125 + 48 - 5
                        Shadow {
                            anchors.fill: parent
                            radius: 5
                            blur: 5
                            color: Qt.rgba(0, 0, 0, 0.2)
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 5
                            color: "white"
                        }
                    }
                }
            }
            Snapshot {
                id: snapshot
                source: still
                x: still.x
                y: still.y
                width: still.width
                height: still.height
            }
            // The arc and the carousel lie clear of each other, the sparkle and the dot, so they
            // can sit on top, each redrawn on its own.
            Arc {
                objectName: "arc"
                width: 192
                height: 192
                anchors.centerIn: parent
                diameter: 184
                lineWidth: 7
                ratio: reach.value
                clock: orb.clock
            }
            ModelCarousel {
                objectName: "carousel"
                diameter: root.coreDiameter
                anchors.centerIn: parent
            }
        }
    }

    Accessible.role: Accessible.Graphic
    Accessible.name: percent
}
