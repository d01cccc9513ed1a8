import QtQuick

// Pull to refresh over a scrolling view: pulling `flickable` down past its top by more than
// `triggerDistance` and letting go emits `refresh`, and the indicator shows (40 below the top)
// until `done()` is called. F5 or Ctrl+R does the same while the control is shown. Lay it over
// the view (same geometry); it takes no pointer input itself.
Item {
    id: refresh
    property Flickable flickable: null
    property bool refreshing: false
    property real triggerDistance: 64
    signal refresh()
    function start() {
        if (refresh.refreshing || !refresh.enabled) return
        refresh.refreshing = true
        refresh.refresh()
    }
    function done() { refresh.refreshing = false }
    readonly property real pulled: refresh.flickable ? -refresh.flickable.verticalOvershoot : 0

    Connections {
        target: refresh.flickable
        function onDragEnded() { if (refresh.pulled > refresh.triggerDistance) refresh.start() }
    }
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        enabled: refresh.enabled && refresh.visible
        onActivated: refresh.start()
    }
    TarnSpinner {
        objectName: "tarn-refresh-indicator"
        visible: refresh.refreshing || refresh.pulled > 8
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40 - height / 2
        size: 28
        strokeWidth: 2.5
    }
}
