import QtQuick
import Tarn.Design

// The drawn stand-in for a host without its own map: a plain surface with a pin, panned by the
// pointer and the arrow keys.
Rectangle {
    id: fallback
    property real lat: 0
    property real lon: 0
    property real zoom: 15
    property bool interactive: true
    property bool pin: true
    property MapController controller: null
    signal moved(real lat, real lon, real zoom)
    function panBy(dx: real, dy: real) {
        if (fallback.interactive)
            centre.pan(dx, dy)
    }
    objectName: "map-fallback"
    color: TarnTokens.surface
    FallbackMapState {
        id: centre
        placeLat: fallback.lat
        placeLon: fallback.lon
        controller: fallback.controller
        onMoved: (lat, lon, zoom) => fallback.moved(lat, lon, zoom)
    }
    Component.onCompleted: centre.start(fallback.lat, fallback.lon, fallback.zoom)
    MapPin {
        objectName: "map-fallback-pin"
        visible: fallback.pin
        x: fallback.width / 2 + centre.placeOffset.x - width / 2
        y: fallback.height / 2 + centre.placeOffset.y - height
    }
    MouseArea {
        property point from
        anchors.fill: parent
        enabled: fallback.interactive
        onPressed: (e) => { from = Qt.point(e.x, e.y); fallback.forceActiveFocus() }
        onPositionChanged: (e) => {
            fallback.panBy(e.x - from.x, e.y - from.y)
            from = Qt.point(e.x, e.y)
        }
    }
}
