import QtQuick
import Tarn.Design
import Tarn.Registry

// A photo or video of a message: the fetched picture covering its box, or a placeholder of
// the picture's shape; videos carry a play mark (in place of a film mark, which it would
// cover) and, when known, their length. A tap opens the
// room's viewer.
Item {
    id: tile
    // {video, width, height, hasDuration, label {key, args}} of the bubble's map.
    property var view: ({})
    property string source: ""
    property string duration: ""
    property string messageId: ""
    property string attachmentId: ""
    property real maxWidth: 260
    signal open()
    readonly property int rev: ShellServices.textRevision
    readonly property real scale_: Math.min(1, tile.maxWidth / Math.max(1, tile.view.width || 260))
    objectName: "chat-media-" + tile.attachmentId
    implicitWidth: Math.round((tile.view.width || 260) * tile.scale_)
    implicitHeight: Math.round((tile.view.height || 195) * tile.scale_)
    Accessible.role: Accessible.Button
    Accessible.name: tile.view.label ? ShellServices.text(tile.view.label.key, tile.rev, tile.view.label.args) : ""
    Accessible.onPressAction: tile.open()

    Rectangle {
        id: box
        anchors.fill: parent
        radius: 12
        clip: true
        // The theme's fill, not a fixed black tint (which a dark surface would hide).
        color: TarnTokens.fill
        TarnLabel {
            anchors.centerIn: parent
            visible: tile.source === "" && tile.view.video !== true
            fontSize: 36
            text: "🖼"
        }
        Image {
            objectName: "chat-image-" + tile.messageId
            anchors.fill: parent
            visible: tile.source !== ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            // Decoded at the tile's size, never the sender's.
            sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
            sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
            source: tile.source
        }
    }
    // The play mark and the length badge of a video.
    Rectangle {
        objectName: "chat-media-play-" + tile.attachmentId
        visible: tile.view.video === true
        anchors.centerIn: parent
        width: 44; height: 44; radius: 22
        color: Qt.rgba(0, 0, 0, 0.38)
        TarnIcon { anchors.centerIn: parent; code: TarnIcons.play; size: 32; color: "white" }
    }
    Rectangle {
        objectName: "chat-media-length-" + tile.attachmentId
        visible: tile.view.hasDuration === true && tile.duration !== ""
        x: 6; y: parent.height - height - 6
        width: lengthRow.implicitWidth + 12; height: lengthRow.implicitHeight + 4
        radius: 4
        color: Qt.rgba(0, 0, 0, 0.54)
        Row {
            id: lengthRow
            x: 6; y: 2
            spacing: 4
            TarnIcon { anchors.verticalCenter: parent.verticalCenter; code: TarnIcons.video; size: 12; color: "white" }
            TarnLabel {
                anchors.verticalCenter: parent.verticalCenter
                fontSize: 12
                color: "white"
                text: tile.duration
            }
        }
    }
    TapHandler { onTapped: tile.open() }
}
