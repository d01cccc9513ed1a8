pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The map control: the host's map (NativeMapView), or the drawn stand-in when the host has none.
// With reportsMoves the control draws a fixed centre pin and reports each move of the user
// through moved(); the place under that pin is the place reported. A preview does not move.
Item {
    id: map
    property real lat: 0
    property real lon: 0
    property real zoom: 15
    property bool preview: false
    property MapController controller: null
    property bool reportsMoves: false
    // Off, the control makes no map (nothing is asked of the host) until it is switched on.
    property bool active: true
    property string accessibleName: map.lat.toFixed(5) + ", " + map.lon.toFixed(5)
    signal moved(real lat, real lon, real zoom)
    readonly property bool hostMap: MapSupport.nativeAvailable()
    readonly property var view: loader.item
    clip: true
    activeFocusOnTab: !map.preview
    Accessible.role: Accessible.Graphic
    Accessible.name: map.accessibleName
    Accessible.focusable: !map.preview
    // The host view takes the keys of the control; the stand-in pans by the arrows.
    Keys.forwardTo: map.hostMap && map.view && map.view.hostView ? [map.view.hostView] : []
    Keys.onPressed: (e) => {
        if (map.hostMap || map.preview || !map.view)
            return
        const step = 64
        if (e.key === Qt.Key_Left) map.view.panBy(step, 0)
        else if (e.key === Qt.Key_Right) map.view.panBy(-step, 0)
        else if (e.key === Qt.Key_Up) map.view.panBy(0, step)
        else if (e.key === Qt.Key_Down) map.view.panBy(0, -step)
        else return
        e.accepted = true
    }
    TarnPartSlot {
        id: loader
        anchors.fill: parent
        fillsWidth: true
        fillsHeight: true
        active: map.active
        sourceComponent: map.hostMap ? hostView : drawnView
    }
    Component {
        id: hostView
        NativeMapView {
            objectName: "map-native"
            lat: map.lat
            lon: map.lon
            zoom: map.zoom
            interactive: !map.preview
            pin: !map.reportsMoves
            dark: TarnTheme.dark
            reportsMoves: map.reportsMoves
            controller: map.controller
            onMoved: (lat, lon, zoom) => map.moved(lat, lon, zoom)
        }
    }
    Component {
        id: drawnView
        FallbackMapView {
            lat: map.lat
            lon: map.lon
            zoom: map.zoom
            interactive: !map.preview
            pin: !map.reportsMoves
            controller: map.controller
            onMoved: (lat, lon, zoom) => map.moved(lat, lon, zoom)
        }
    }
    MapPin {
        objectName: "chat-map-pin"
        visible: map.reportsMoves
        x: (map.width - width) / 2
        y: map.height / 2 - height
        enabled: false
    }
    TarnFocusRing { target: map }
}
