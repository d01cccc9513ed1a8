pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Platform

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

    // One vertical scroll update: pixels, extent, whether a user drag caused it, and the delta.
    function scrolled(pixels, minExtent, maxExtent, userDrag, delta) {
        const r = TarnRules.collapseStep(collapsed, scrollAccumulator, true, pixels, minExtent, maxExtent, userDrag, delta)
        scrollAccumulator = r.accumulator
        if (collapsed !== r.collapsed) collapsed = r.collapsed
    }
    TarnPartSlot { id: page; anchors.fill: parent; fillsWidth: true; fillsHeight: true; sourceComponent: scaffold.body }
    BottomBarReporter {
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
