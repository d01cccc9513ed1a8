import QtQuick
import Tarn

// The compact frame of the liquid style: the page fills the window and the floating tab bar
// hovers over its bottom edge, collapsing while the user scrolls down. The body reads the
// reserve through `floatingBarInset` and reports scrolls through `scrolled`.
Item {
    id: scaffold
    property var items: []
    property int selectedIndex: 0
    property Component body: null
    property real bottomInset: 0
    property bool collapsed: false
    property real scrollAccumulator: 0
    readonly property real floatingBarInset: TarnRules.floatingBarBottomOffset(bottomInset) + 70
    signal select(int index)

    // One scroll update: pixels, extent, whether a user drag caused it, and the delta.
    function scrolled(pixels, minExtent, maxExtent, userDrag, delta) {
        if (TarnTheme.accessibleNavigation) return
        if (pixels <= minExtent) { scrollAccumulator = 0; if (collapsed) collapsed = false; return }
        if (!userDrag || pixels > maxExtent) return
        const d = delta || 0
        if ((d > 0) === (scrollAccumulator > 0)) scrollAccumulator += d
        else scrollAccumulator = d
        if (scrollAccumulator > 24 && !collapsed) collapsed = true
        if (scrollAccumulator < -24 && collapsed) collapsed = false
    }
    Loader { id: page; anchors.fill: parent; sourceComponent: scaffold.body }
    ToastAnchor {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: tabs.height
        TarnTabBar {
            id: tabs
            width: parent.width
            items: scaffold.items
            selectedIndex: scaffold.selectedIndex
            collapsed: scaffold.collapsed
            bottomInset: scaffold.bottomInset
            onSelect: (i) => scaffold.select(i)
            onExpand: scaffold.collapsed = false
        }
    }
}
