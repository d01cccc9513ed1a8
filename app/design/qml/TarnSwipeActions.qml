import QtQuick
import Tarn.Design

// Quick actions revealed by a horizontal swipe; a release past 0.3 of the width triggers the
// action and the row slides back. Actions: {icon, label, colour}; a side without one (null)
// does not swipe, and with neither the row is left as it is.
Item {
    id: swipe
    property var startAction: null
    property var endAction: ({ "icon": 0, "label": "", "colour": "#D92D20" })
    default property alias content: row.data
    signal startTriggered()
    signal endTriggered()
    width: 360
    height: row.childrenRect.height
    clip: true
    readonly property real threshold: 0.3
    function isDark(c) { return (0.299 * c.r + 0.587 * c.g + 0.114 * c.b) < 0.6 }
    // Only the uncovered strip shows the action, so rows without a background of their own
    // do not let it through.
    Rectangle {
        id: bg
        objectName: "tarn-swipe-background"
        x: row.x > 0 ? 0 : swipe.width + row.x
        width: Math.abs(row.x)
        height: parent.height
        clip: true
        visible: row.x !== 0 && (row.x < 0 ? swipe.endAction !== null : swipe.startAction !== null)
        readonly property var act: row.x > 0 ? swipe.startAction : swipe.endAction
        color: act ? act.colour : "transparent"
        Row {
            visible: bg.act !== null
            spacing: 8
            anchors.verticalCenter: parent.verticalCenter
            x: row.x > 0 ? 20 : swipe.width - 20 - width - bg.x
            TarnIcon { code: bg.act ? bg.act.icon : 0; size: 20; color: bg.act && swipe.isDark(Qt.color(bg.act.colour)) ? "white" : "black" }
            TarnLabel { text: bg.act ? bg.act.label : ""; textStyle: "label"; color: bg.act && swipe.isDark(Qt.color(bg.act.colour)) ? "white" : "black" }
        }
    }
    // Each action is also a Tab stop and a button for assistive technology, at its own edge:
    // focused, the row slides over to show it; Space or Return triggers it.
    readonly property real revealWidth: Math.min(120, width / 2)
    component ActionStop: Item {
        id: stop
        property var action: null
        signal triggered()
        visible: action !== null
        Accessible.role: Accessible.Button
        Accessible.name: action ? action.label : ""
        Accessible.onPressAction: stop.triggered()
        activeFocusOnTab: visible
        Keys.onPressed: (e) => {
            if (TarnFocus.activates(e.key)) {
                e.accepted = true
                stop.triggered()
            }
        }
        TarnFocusRing { offset: -2; radius: 8 }
    }
    ActionStop {
        objectName: "tarn-swipe-start-action"
        width: swipe.revealWidth
        height: swipe.height
        action: swipe.startAction
        onActiveFocusChanged: row.x = activeFocus ? swipe.revealWidth : 0
        onTriggered: swipe.startTriggered()
    }
    Item {
        id: row
        width: swipe.width
        height: childrenRect.height
        Behavior on x { enabled: !drag.active; NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
    }
    DragHandler {
        id: drag
        target: row
        enabled: swipe.startAction !== null || swipe.endAction !== null
        yAxis.enabled: false
        xAxis.minimum: swipe.endAction !== null ? -swipe.width : 0
        xAxis.maximum: swipe.startAction !== null ? swipe.width : 0
        onActiveChanged: {
            if (active) return
            const f = row.x / swipe.width
            if (f > swipe.threshold && swipe.startAction) swipe.startTriggered()
            else if (f < -swipe.threshold && swipe.endAction) swipe.endTriggered()
            row.x = 0
        }
    }
    ActionStop {
        objectName: "tarn-swipe-end-action"
        x: swipe.width - width
        width: swipe.revealWidth
        height: swipe.height
        action: swipe.endAction
        onActiveFocusChanged: row.x = activeFocus ? -swipe.revealWidth : 0
        onTriggered: swipe.endTriggered()
    }
    Accessible.role: Accessible.ListItem
}
