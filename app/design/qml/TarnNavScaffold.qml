pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Platform

// The main window's navigation frame: bottom tab bar when compact (floating in the liquid
// style), a navigation rail from the medium width class on.
Item {
    id: frame
    objectName: "tarn-nav-scaffold"
    property var items: []
    property int selectedIndex: 0
    property Component body: null
    property Component railTrailing: null
    property real bottomInset: 0
    property string widthClass: TarnTheme.widthClass
    signal select(int index)
    readonly property bool compact: widthClass === "compact"

    // The body is built once and moves between the three frames, so what it shows (an open
    // page, a scroll position) survives a change of width or style.
    TarnPartSlot {
        id: bodySlot
        objectName: "tarn-nav-body"
        parent: frame.compact ? (TarnTheme.liquid ? liquidPlace : plainPlace) : widePlace
        anchors.fill: parent
        fillsWidth: true
        fillsHeight: true
        sourceComponent: frame.body
    }
    Item {
        id: liquidPlace
        visible: frame.compact && TarnTheme.liquid
        anchors.fill: parent
    }
    TarnPartSlot {
        anchors.fill: parent
        fillsWidth: true
        fillsHeight: true
        active: frame.compact && TarnTheme.liquid
        sourceComponent: TarnCompactScaffold {
            items: frame.items; selectedIndex: frame.selectedIndex; bottomInset: frame.bottomInset
            onSelect: (i) => frame.select(i)
        }
    }
    Item {
        visible: frame.compact && !TarnTheme.liquid
        anchors.fill: parent
        Item { id: plainPlace; width: parent.width; height: parent.height - tabAnchor.height }
        BottomBarReporter {
            id: tabAnchor
            y: parent.height - height
            width: parent.width
            height: tabs.height
            // Built only while it shows: a wide window never needs it.
            TarnPartSlot {
                id: tabs
                width: parent.width
                fillsWidth: true
                active: frame.compact && !TarnTheme.liquid
                sourceComponent: TarnTabBar { items: frame.items; selectedIndex: frame.selectedIndex; bottomInset: frame.bottomInset; onSelect: (i) => frame.select(i) }
            }
        }
    }
    Item {
        visible: !frame.compact
        anchors.fill: parent
        Item {
            id: railBox
            width: rail.width + (TarnTheme.liquid ? 16 : 0.5)
            height: parent.height
            TarnGlassSurface {
                objectName: "tarn-rail-glass"
                visible: TarnTheme.liquid
                x: 8; y: 8
                width: rail.width; height: parent.height - 16
                radius: 28
                shadow: true
                edge: "all"
            }
            Rectangle { visible: !TarnTheme.liquid; width: rail.width; height: parent.height; color: TarnTokens.fillHover }
            Rectangle { visible: !TarnTheme.liquid; x: rail.width; width: 0.5; height: parent.height; color: TarnTokens.border }
            Column {
                id: rail
                objectName: "tarn-nav-rail"
                x: TarnTheme.liquid ? 8 : 0
                y: (TarnTheme.liquid ? 8 : 0) + 12
                width: 80
                spacing: 4
                Accessible.role: Accessible.PageTabList
                Repeater {
                    model: frame.items
                    Item {
                        id: railItem
                        required property var modelData
                        required property int index
                        objectName: modelData.key !== undefined ? modelData.key : ""
                        width: 80; height: 64
                        readonly property bool selected: index === frame.selectedIndex
                        Accessible.role: Accessible.PageTab
                        Accessible.name: (railItem.modelData.badgeCount || 0) >= 1
                                         ? railItem.modelData.label + ", " + railItem.modelData.badgeCount
                                         : railItem.modelData.label
                        Accessible.checkable: true
                        Accessible.checked: selected
                        Accessible.selectable: true
                        Accessible.selected: selected
                        Accessible.onPressAction: frame.select(railItem.index)
                        activeFocusOnTab: true
                        // Up and Down move the focus along the rail; Space or Return opens the tab.
                        Keys.onPressed: (e) => {
                            if (TarnFocus.activates(e.key)) {
                                e.accepted = true
                                frame.select(railItem.index)
                            } else if (e.key === Qt.Key_Up || e.key === Qt.Key_Down) {
                                e.accepted = TarnFocus.step(railItem, rail, e.key === Qt.Key_Down)
                            }
                        }
                        TarnFocusRing { radius: 12 }
                        Rectangle {
                            width: 56; height: 32; radius: 16
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 4
                            color: railItem.selected ? TarnTokens.accentSubtle : "transparent"
                            TarnNavBadge {
                                anchors.centerIn: parent
                                icon: railItem.modelData.icon; iconSize: 24
                                colour: railItem.selected ? TarnTokens.accentText : TarnTokens.textTertiary
                                count: railItem.modelData.badgeCount || 0; badgeKey: railItem.modelData.badgeKey || ""; shorten: false
                            }
                        }
                        TarnLabel {
                            y: 40; width: parent.width
                            text: railItem.modelData.label; textStyle: "overline"; maxScale: 1.3
                            color: railItem.selected ? TarnTokens.accentText : TarnTokens.textSecondary
                            horizontalAlignment: Text.AlignHCenter
                        }
                        MouseArea { anchors.fill: parent; onClicked: frame.select(railItem.index) }
                    }
                }
            }
            TarnPartSlot {
                active: frame.railTrailing !== null
                sourceComponent: frame.railTrailing
                anchors.horizontalCenter: rail.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16 + (TarnTheme.liquid ? 8 : 0)
            }
        }
        Item { id: widePlace; x: railBox.width; width: parent.width - x; height: parent.height }
    }
}
