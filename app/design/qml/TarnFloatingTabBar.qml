import QtQuick
import Tarn.Design

// The floating tab bar of the liquid style; shrinks to a 48 circle while collapsed.
Item {
    id: fbar
    property Component rowComponent: null
    property var selectedItem: null
    property int selectedIndex: -1
    property bool collapsed: false
    property real bottomOffset: 10
    signal expand()
    readonly property bool showCollapsed: collapsed && selectedItem !== null
    readonly property int animMs: TarnTheme.reduceMotion ? 0 : 320
    Item {
        id: band
        x: 20
        y: 6
        width: fbar.width - 40
        height: 64
        TarnGlassSurface {
            id: box
            objectName: "tarn-tab-bar-glass"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: fbar.showCollapsed ? 48 : band.width
            height: fbar.showCollapsed ? 48 : 64
            Behavior on width { NumberAnimation { duration: fbar.animMs; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0, 0, 1, 1, 1] } }
            Behavior on height { NumberAnimation { duration: fbar.animMs; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0, 0, 1, 1, 1] } }
            radius: Math.min(32, height / 2)
            shadow: true
            edge: "all"
            allowNative: true
            interactive: false
            // Clips the row while the box shrinks; the surface itself is not clipped, so its
            // shadow still shows.
            Item {
            anchors.fill: parent
            clip: true
            TarnPartSlot {
                id: rowLoader
                x: 4; y: 4
                width: band.width - 8
                height: 56
                fillsWidth: true
                fillsHeight: true
                sourceComponent: fbar.rowComponent
                opacity: fbar.showCollapsed ? 0 : 1
                enabled: !fbar.showCollapsed
                Behavior on opacity { NumberAnimation { duration: fbar.animMs } }
            }
            Item {
                id: expander
                objectName: "tarn-tab-bar-expand"
                visible: fbar.selectedItem !== null
                width: 48; height: 48
                opacity: fbar.showCollapsed ? 1 : 0
                enabled: fbar.showCollapsed
                Behavior on opacity { NumberAnimation { duration: fbar.animMs } }
                Accessible.role: Accessible.Button
                Accessible.name: fbar.selectedItem ? fbar.selectedItem.label : ""
                Accessible.checked: true
                Accessible.onPressAction: fbar.expand()
                activeFocusOnTab: enabled
                // Opened from the keyboard, the focus goes on to the selected tab.
                Keys.onPressed: (e) => {
                    if (TarnFocus.activates(e.key)) {
                        e.accepted = true
                        fbar.expand()
                        const tabs = rowLoader.item ? rowLoader.item.children : []
                        if (fbar.selectedIndex >= 0 && fbar.selectedIndex < tabs.length)
                            tabs[fbar.selectedIndex].forceActiveFocus(Qt.TabFocusReason)
                    }
                }
                TarnFocusRing { radius: width / 2 }
                TarnNavBadge {
                    anchors.centerIn: parent
                    icon: fbar.selectedItem ? fbar.selectedItem.icon : 0
                    iconSize: 22
                    colour: TarnTokens.accentText
                    count: fbar.selectedItem ? (fbar.selectedItem.badgeCount || 0) : 0
                }
                MouseArea { anchors.fill: parent; onClicked: fbar.expand() }
            }
            }
        }
    }
}
