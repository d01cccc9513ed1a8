pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// A row dragged sideways uncovers a strip of action buttons, 76 wide each: dragged towards the
// end edge the leading ones, towards the start edge the trailing ones. Released past half its
// strip (or flung faster than 600 px/s) the row stays open, else it goes back; a tap on an open
// row closes it, and so does running an action (which then runs). Actions: [{id, icon, label,
// destructive}]; the buttons are keyed "chat-swipe-" + id.
Item {
    id: swipe
    property var leading: []
    property var trailing: []
    default property alias content: child.data
    signal triggered(string actionId)
    readonly property real leadWidth: 76 * swipe.leading.length
    readonly property real trailWidth: 76 * swipe.trailing.length
    readonly property bool open: swipe.offset !== 0
    readonly property real direction: swipe.mirrored ? -1 : 1
    readonly property bool mirrored: swipe.LayoutMirroring.enabled
    property real offset: 0
    property bool dragging: false
    clip: true
    function close() { swipe.offset = 0 }
    function run(actionId) {
        swipe.close()
        swipe.triggered(actionId)
    }
    function settle(velocity) {
        const v = velocity * swipe.direction
        if (swipe.offset > 0)
            swipe.offset = (swipe.offset > swipe.leadWidth / 2 || v > 600) && v > -600 ? swipe.leadWidth : 0
        else if (swipe.offset < 0)
            swipe.offset = (-swipe.offset > swipe.trailWidth / 2 || v < -600) && v < 600 ? -swipe.trailWidth : 0
    }

    Row {
        visible: swipe.offset > 0
        height: swipe.height
        Repeater {
            model: swipe.offset > 0 ? swipe.leading : []
            delegate: SwipeActionButton {
                required property var modelData
                objectName: "chat-swipe-" + modelData.id
                height: swipe.height
                icon: modelData.icon
                label: modelData.label
                destructive: modelData.destructive
                onTriggered: swipe.run(modelData.id)
            }
        }
    }
    Row {
        visible: swipe.offset < 0
        anchors.right: parent.right
        height: swipe.height
        Repeater {
            model: swipe.offset < 0 ? swipe.trailing : []
            delegate: SwipeActionButton {
                required property var modelData
                objectName: "chat-swipe-" + modelData.id
                height: swipe.height
                icon: modelData.icon
                label: modelData.label
                destructive: modelData.destructive
                onTriggered: swipe.run(modelData.id)
            }
        }
    }
    Item {
        id: child
        x: swipe.offset * swipe.direction
        width: swipe.width
        height: swipe.height
        Behavior on x {
            enabled: !swipe.dragging
            NumberAnimation { duration: 180; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
        }
        // Open, the row is drawn on the surface and its own taps close it instead.
        Rectangle { anchors.fill: parent; z: -1; visible: swipe.open; color: TarnTokens.surface }
        MouseArea {
            objectName: "chat-swipe-close"
            anchors.fill: parent
            z: 100
            visible: swipe.open && !swipe.dragging
            onClicked: swipe.close()
        }
    }
    DragHandler {
        id: drag
        target: null
        enabled: swipe.leading.length > 0 || swipe.trailing.length > 0
        yAxis.enabled: false
        property real from: 0
        onActiveChanged: {
            if (active) {
                from = swipe.offset
                swipe.dragging = true
            } else {
                swipe.dragging = false
                swipe.settle(drag.centroid.velocity.x)
            }
        }
        onTranslationChanged: {
            if (!active) return
            const moved = drag.from + drag.translation.x * swipe.direction
            swipe.offset = Math.max(-swipe.trailWidth, Math.min(swipe.leadWidth, moved))
        }
    }
}
