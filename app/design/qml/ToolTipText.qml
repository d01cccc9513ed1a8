import QtQuick
import Tarn.Design

// A small hover tooltip under the item it is declared in. It is drawn over the whole window
// (so no clipping list or later sibling cuts it), kept inside the window's edges, and put above
// its item where there is no room below.
Rectangle {
    id: tip
    objectName: "tarn-tooltip"
    property alias text: label.text
    property bool shown: false
    // The item the tip belongs to: the one it is declared in.
    property Item owner: null
    readonly property Item host: tip.Window.window ? tip.Window.window.contentItem : null
    Component.onCompleted: {
        tip.owner = tip.parent
        if (tip.host) tip.parent = tip.host
    }
    onHostChanged: if (tip.host && tip.owner) tip.parent = tip.host
    visible: shown && owner !== null && owner.visible
    z: 1000
    width: label.implicitWidth + 16
    height: 24
    radius: 6
    color: TarnTokens.textPrimary
    Accessible.ignored: true
    // Placed each time it shows (positions of items are not bindable across the tree).
    x: {
        if (!tip.shown || !tip.owner || !tip.parent) return 0
        const centre = tip.owner.mapToItem(tip.parent, tip.owner.width / 2, 0).x
        return Math.max(4, Math.min(centre - tip.width / 2, tip.parent.width - tip.width - 4))
    }
    y: {
        if (!tip.shown || !tip.owner || !tip.parent) return 0
        const top = tip.owner.mapToItem(tip.parent, 0, 0).y
        const below = top + tip.owner.height + 4
        return below + tip.height > tip.parent.height - 4 ? Math.max(4, top - tip.height - 4) : below
    }
    TarnLabel { id: label; anchors.centerIn: parent; textStyle: "caption"; color: TarnTokens.surface }
}
