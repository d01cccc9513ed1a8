pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The compact tab bar: flat on a glass surface (64 high tonal, 50 otherwise), or the floating
// bar in the liquid style. items: [{icon, label, badgeCount, key, badgeKey}]
Item {
    id: bar
    objectName: "tarn-tab-bar"
    property var items: []
    property int selectedIndex: 0
    property bool collapsed: false
    property real bottomInset: 0
    signal select(int index)
    signal expand()
    readonly property tabBarLook look: TarnRules.tabBar(TarnTheme.state)
    width: 400
    implicitHeight: look.floating ? 64 + 6 + TarnRules.floatingBarBottomOffset(bottomInset) : look.rowHeight + bottomInset
    height: implicitHeight

    Component {
        id: rowComp
        Row {
            Accessible.role: Accessible.PageTabList
            Repeater {
                model: bar.items
                TarnTabBarItem {
                    id: tabItem
                    required property var modelData
                    required property int index
                    objectName: modelData.key !== undefined ? modelData.key : ""
                    width: (bar.look.floating ? bar.width - 48 : bar.width) / Math.max(1, bar.items.length)
                    height: bar.look.floating ? 56 : bar.look.rowHeight
                    icon: modelData.icon; label: modelData.label
                    badgeCount: modelData.badgeCount || 0
                    badgeKey: modelData.badgeKey || ""
                    selected: index === bar.selectedIndex
                    onTapped: if (tabItem.index !== bar.selectedIndex) bar.select(tabItem.index)
                }
            }
        }
    }
    TarnGlassSurface {
        visible: !bar.look.floating
        anchors.fill: parent
        radius: 0
        shadow: false
        edge: bar.look.edge
        TarnPartSlot {
            width: parent.width
            height: bar.look.rowHeight
            fillsWidth: true
            fillsHeight: true
            sourceComponent: rowComp
            active: !bar.look.floating
        }
    }
    TarnFloatingTabBar {
        visible: bar.look.floating
        anchors.fill: parent
        rowComponent: bar.look.floating ? rowComp : null
        selectedItem: bar.items.length > 0 ? bar.items[Math.max(0, Math.min(bar.selectedIndex, bar.items.length - 1))] : null
        selectedIndex: bar.items.length > 0 ? Math.max(0, Math.min(bar.selectedIndex, bar.items.length - 1)) : -1
        collapsed: bar.collapsed
        bottomOffset: TarnRules.floatingBarBottomOffset(bar.bottomInset)
        onExpand: bar.expand()
    }
}
