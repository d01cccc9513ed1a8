pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Platform

// The remote participants: one tile, an even grid or a spotlight with a strip, as the state
// placed them in this area; the own picture as the movable preview.
Rectangle {
    id: grid
    objectName: "video-grid"
    property var video: null
    property real insetTop: 48
    property real insetBottom: 0
    color: "black"
    Accessible.role: Accessible.Grouping
    Accessible.name: video ? video.grid.gridLabel : ""
    Item { objectName: "video-grid-even"; anchors.fill: parent; visible: grid.video && grid.video.grid.gridMode === "grid" }
    Item {
        objectName: "video-grid-strip"
        visible: grid.video && grid.video.grid.gridMode === "spotlight"
        x: grid.video && grid.video.grid.stripRight > 0 ? grid.width - grid.video.grid.stripRight : 0
        y: grid.video && grid.video.grid.stripBottom > 0 ? grid.height - grid.video.grid.stripBottom : 0
        width: grid.video && grid.video.grid.stripRight > 0 ? grid.video.grid.stripRight : grid.width
        height: grid.video && grid.video.grid.stripBottom > 0 ? grid.video.grid.stripBottom : grid.height
    }
    Repeater {
        model: grid.video ? grid.video.grid.tiles : null
        VideoTile { video: grid.video }
    }
    readonly property string previewCorner: video ? video.preview.corner : "bottomRight"
    onPreviewCornerChanged: pip.currentCorner = previewCorner
    PipTile {
        id: pip
        anchors.fill: parent
        visible: grid.video && grid.video.preview.frames !== null && grid.video.preview.hasFrames
        tileSize: Qt.size(grid.video ? grid.video.preview.width : 96, grid.video ? grid.video.preview.height : 128)
        initialCorner: grid.video ? grid.video.preview.corner : "bottomRight"
        insets: ({ "left": 0, "top": grid.insetTop, "right": grid.video ? grid.video.grid.stripRight : 0,
                   "bottom": grid.insetBottom + (grid.video ? grid.video.grid.stripBottom : 0) })
        onCornerChanged: (corner) => grid.video.preview.setCorner(corner)
        LocalVideoTile {
            width: grid.video ? grid.video.preview.width : 96
            height: grid.video ? grid.video.preview.height : 128
            label: grid.video ? grid.video.preview.label : ""
            VideoRenderer {
                anchors.fill: parent
                source: grid.video ? grid.video.preview.frames : null
                mirrored: grid.video && grid.video.preview.mirror
                cover: !(grid.video && grid.video.preview.sharing)
            }
        }
    }
}
