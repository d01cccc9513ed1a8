import QtQuick
import Tarn.Design

// The user's own picture: on black, rounded, with an accent border while the user speaks.
Rectangle {
    id: tile
    objectName: "video-tile-local"
    property string label: ""
    property bool speaking: false
    default property alias content: inner.data
    color: "black"
    radius: 12
    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.name: label
    Item { id: inner; anchors.fill: parent }
    // A faint edge keeps a dark picture apart from the dark stage; the accent while speaking.
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: tile.radius
        border.width: tile.speaking ? 3 : 1
        border.color: tile.speaking ? TarnTokens.accent : Qt.rgba(1, 1, 1, 0.3)
    }
}
