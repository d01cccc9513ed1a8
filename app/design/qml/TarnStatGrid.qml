import QtQuick
import Tarn.Design

// Tiles in rows of equal columns: 4 from 840 wide, 3 from 560, else 2; 8 apart.
Item {
    id: grid
    default property list<Item> tiles
    readonly property int columns: TarnRules.statGridColumns(width)
    readonly property real cellWidth: (width - 8 * (columns - 1)) / columns
    readonly property int rows: Math.ceil(tiles.length / columns)
    width: 600
    implicitHeight: 0
    height: implicitHeight
    // Laid out once the bindings of a change have settled (a width change reaches `columns` and
    // `cellWidth` after onWidthChanged), and again when a tile's height changes.
    onWidthChanged: later.restart()
    onColumnsChanged: later.restart()
    onTilesChanged: {
        for (let i = 0; i < tiles.length; ++i) tiles[i].implicitHeightChanged.connect(() => later.restart())
        later.restart()
    }
    Timer {
        id: later
        interval: 0
        onTriggered: grid.relayout()
    }
    Component.onCompleted: relayout()
    function rowHeight(r) {
        let h = 0
        for (let i = r * columns; i < Math.min(tiles.length, (r + 1) * columns); ++i) h = Math.max(h, tiles[i].implicitHeight)
        return h
    }
    function layoutHeight() {
        let h = 0
        for (let r = 0; r < rows; ++r) h += rowHeight(r) + (r > 0 ? 8 : 0)
        return h
    }
    function relayout() {
        let y = 0
        for (let r = 0; r < rows; ++r) {
            const rh = rowHeight(r)
            for (let c = 0; c < columns; ++c) {
                const i = r * columns + c
                if (i >= tiles.length) break
                const t = tiles[i]
                t.parent = grid
                t.x = c * (cellWidth + 8)
                t.y = y
                t.width = cellWidth
                t.height = rh
            }
            y += rh + 8
        }
        grid.implicitHeight = Math.max(0, y - 8)
    }
}
