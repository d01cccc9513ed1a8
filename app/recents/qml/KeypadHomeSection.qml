pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Platform
import Tarn.Recents
import Tarn.Registry

// Home tab "keypad": with room for both, the keypad (400 wide) beside the recents; else the
// keypad alone.
Item {
    id: keypad
    property var home: null
    property var tab: ({})
    readonly property int rev: ShellServices.textRevision
    readonly property bool split: KeypadLayout.splits(width)

    TarnSplitPane {
        objectName: "shell-keypad-split"
        visible: keypad.split
        anchors.fill: parent
        sideWidth: 400
        side: TarnPartSlot { fillsWidth: true; fillsHeight: true; sourceComponent: keypad.split ? pad : null }
        detail: Item {
            objectName: "keypad-recents"
            TarnPartSlot { anchors.fill: parent; fillsWidth: true; fillsHeight: true; sourceComponent: keypad.split ? recents : null }
        }
    }
    KeypadPageFrame {
        id: compactFrame
        objectName: "shell-keypad-page"
        visible: !keypad.split
        anchors.fill: parent
        page: keypad.split ? null : pad
        // A tab bar floating over the window's foot covers the page's bottom: the pad ends above it.
        bottomInset: {
            BottomBarRegistry.notifications
            const edge = BottomBarRegistry.topEdge
            if (typeof edge !== "number" || !compactFrame.visible) return 0
            return Math.max(0, compactFrame.mapToItem(null, 0, compactFrame.height).y - edge)
        }
    }
    // The pad in a view that always scrolls, so that pulling it down (or F5) registers the
    // lines again and a toast tells how the active line came out.
    Component {
        id: pad
        Item {
            id: padPage
            Flickable {
                id: padScroll
                objectName: "keypad-scroll"
                anchors.fill: parent
                contentWidth: width
                // Taller than the view (a short window, the strips above the number), the pad
                // scrolls instead of being cut at the top.
                contentHeight: Math.max(height, dialPad.implicitHeight)
                clip: true
                boundsBehavior: Flickable.DragOverBounds
                flickableDirection: Flickable.VerticalFlick
                DialPad { id: dialPad; width: padScroll.width; height: padScroll.contentHeight; room: padScroll.height }
            }
            TarnRefreshable {
                id: refresher
                objectName: "keypad-refresh"
                anchors.fill: parent
                flickable: padScroll
                onRefresh: dialPad.padState.refreshLine()
            }
            Connections {
                target: dialPad.padState
                function onLineRefreshed(text) {
                    refresher.done()
                    TarnItems.showToast(padPage, text, { "kind": "info", "key": "keypad-refresh-result" })
                }
            }
        }
    }
    Component {
        id: recents
        CallsHubList {}
    }
}
