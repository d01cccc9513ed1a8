import QtQuick

// Pull to refresh: releasing a pull past the trigger emits `refresh` and shows the indicator
// (40 below the top) until `done()` is called. With `fill`, a short child still scrolls.
Item {
    id: refresh
    property bool fill: true
    property bool refreshing: false
    property real triggerDistance: 64
    default property alias content: column.data
    signal refresh()
    function done() { refreshing = false }
    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: refresh.fill ? Math.max(height + 1, column.childrenRect.height) : column.childrenRect.height
        boundsBehavior: Flickable.DragOverBounds
        Column { id: column; width: flick.width; height: refresh.fill ? flick.height : childrenRect.height }
        onDragEnded: if (contentY < -refresh.triggerDistance && !refresh.refreshing) { refresh.refreshing = true; refresh.refresh() }
    }
    TarnSpinner {
        objectName: "tarn-refresh-indicator"
        visible: refresh.refreshing || flick.contentY < -8
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40 - height / 2
        size: 28
        strokeWidth: 2.5
    }
}
