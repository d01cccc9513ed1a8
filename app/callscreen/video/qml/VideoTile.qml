pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// One participant of the grid, placed where the state says; a tap pins or unpins it.
Rectangle {
    id: tile
    property var video: null
    required property string rowKey
    required property var frames
    required property string label
    required property string spoken
    required property string hint
    required property bool muted
    required property bool speaking
    required property bool pinned
    required property bool cameraOff
    required property bool presenting
    required property bool focusTile
    required property real tileX
    required property real tileY
    required property real tileWidth
    required property real tileHeight
    required property real reserveLeft
    required property real reserveTop
    required property real reserveRight
    required property real reserveBottom
    required property int avatarSize
    required property bool showPlaceholderName
    objectName: "video-tile-" + rowKey
    x: tileX; y: tileY; width: tileWidth; height: tileHeight
    radius: 8
    color: "black"
    clip: true
    border.width: speaking ? 3 : pinned ? 2 : 0
    border.color: speaking ? TarnTokens.accent : "white"
    readonly property bool live: view.hasVideo && !cameraOff
    Accessible.role: hint !== "" ? Accessible.Button : Accessible.Graphic
    Accessible.name: spoken
    Accessible.description: hint
    VideoView {
        id: view
        anchors.fill: parent
        stream: tile.cameraOff ? null : tile.frames
        fit: tile.presenting || tile.focusTile ? "contain" : "cover"
        placeholder: Component {
            Item {
                objectName: "video-tile-placeholder-pad"
                VideoPlaceholder {
                    x: tile.reserveLeft + (tile.width - tile.reserveLeft - tile.reserveRight - width) / 2
                    y: tile.reserveTop + (tile.height - tile.reserveTop - tile.reserveBottom - height) / 2
                    avatarSize: tile.avatarSize
                    name: tile.label
                    showName: tile.showPlaceholderName
                }
            }
        }
    }
    Item { objectName: "video-grid-focus"; anchors.fill: parent; visible: tile.focusTile && tile.video && tile.video.grid.gridMode === "spotlight" }
    TileBadges {
        x: tile.reserveLeft + 4
        y: tile.height - tile.reserveBottom - 4 - height
        maxWidth: tile.width - tile.reserveLeft - tile.reserveRight - 8
        name: tile.label
        pinned: tile.pinned
        muted: tile.muted
        sharing: tile.presenting
        showName: tile.live
    }
    TapHandler { onTapped: tile.video.grid.tapTile(tile.rowKey) }
    activeFocusOnTab: hint !== ""
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            tile.video.grid.tapTile(tile.rowKey)
        }
    }
    TarnFocusRing { target: tile; offset: -2; radius: tile.radius }
}
