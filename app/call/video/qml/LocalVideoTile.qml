import QtQuick
import Tarn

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
    Rectangle {
        anchors.fill: parent
        visible: tile.speaking
        color: "transparent"
        radius: tile.radius
        border.width: 3
        border.color: TarnTokens.accent
    }
}
