import QtQuick
import Tarn.Design

// The movable picture-in-picture tile: rests in a corner, follows a drag within its bounds
// and snaps to the nearest corner on release (180 ms glide).
Item {
    id: area
    property size tileSize: Qt.size(96, 128)
    property string initialCorner: "bottomRight"
    property var insets: ({ "left": 0, "top": 0, "right": 0, "bottom": 0 })
    default property alias content: tile.data
    // The corner the tile rests in (its state's `corner`; the name is taken by the signal).
    property string currentCorner: initialCorner
    property bool dragging: false
    signal cornerChanged(string corner)
    readonly property pipPlace place: TarnRules.pipPlace(width, height, tileSize.width, tileSize.height, insets, currentCorner)
    Item {
        id: tile
        objectName: "tarn-pip-tile"
        width: area.tileSize.width
        height: area.tileSize.height
        x: area.place.x
        y: area.place.y
        Behavior on x { enabled: !area.dragging && !TarnTheme.reduceMotion; NumberAnimation { duration: 180; easing.type: Easing.Bezier; easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] } }
        Behavior on y { enabled: !area.dragging && !TarnTheme.reduceMotion; NumberAnimation { duration: 180; easing.type: Easing.Bezier; easing.bezierCurve: [0.215, 0.61, 0.355, 1.0, 1, 1] } }
        DragHandler {
            id: drag
            xAxis.minimum: area.place.minX; xAxis.maximum: area.place.maxX
            yAxis.minimum: area.place.minY; yAxis.maximum: area.place.maxY
            onActiveChanged: {
                if (active) { area.dragging = true; return }
                const c = TarnRules.pipSnap(area.width, area.height, area.tileSize.width, area.tileSize.height, area.insets, tile.x, tile.y)
                area.dragging = false
                area.currentCorner = c
                // The drag replaced the bindings; the tile glides back to its corner.
                tile.x = Qt.binding(() => area.place.x)
                tile.y = Qt.binding(() => area.place.y)
                area.cornerChanged(c)
            }
        }
    }
}
