import QtQuick
import Tarn.Chat
import Tarn.Design

// A place picked on the map, over the whole window: the map moves under a fixed centre pin
// (drag, wheel, arrows), zoom in and out stay within 2..19, the centre's coordinates read
// below; Use hands the centre to `picked`, Esc or Back close it with nothing (`cancelled`).
Rectangle {
    id: picker
    property real lat: 20
    property real lon: 0
    property real zoom: 3
    property real centreLat: picker.lat
    property real centreLon: picker.lon
    signal picked(real lat, real lon)
    signal cancelled()
    function close() { picker.visible = false; picker.destroy() }
    function cancel() { picker.cancelled(); picker.close() }
    function zoomBy(step: int) {
        picker.zoom = Math.max(2, Math.min(19, picker.zoom + step))
        mapControl.setZoom(picker.zoom)
    }
    objectName: "chat-location-picker"
    anchors.fill: parent
    z: 900
    color: TarnTokens.background
    focus: true
    Timer { interval: 0; running: true; onTriggered: map.forceActiveFocus() }
    Keys.onShortcutOverride: (e) => e.accepted = e.key === Qt.Key_Escape
    Keys.onPressed: (e) => {
        if (e.key === Qt.Key_Escape) { picker.cancel(); e.accepted = true }
        else if (e.key === Qt.Key_Plus || e.key === Qt.Key_Equal) { picker.zoomBy(1); e.accepted = true }
        else if (e.key === Qt.Key_Minus) { picker.zoomBy(-1); e.accepted = true }
    }
    MouseArea { anchors.fill: parent }
    ChatLocationLinks { id: linkMaker }
    Item {
        id: bar
        width: parent.width; height: 56
        TarnIconButton {
            objectName: "chat-picker-back"
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            tooltip: Texts.t("app.shell.back")
            onClicked: picker.cancel()
        }
        TarnLabel {
            anchors.centerIn: parent
            width: parent.width - 120
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textStyle: "headline"
            text: Texts.t("app.chat_x.location_pick")
        }
    }
    LocationMap {
        id: map
        objectName: "chat-picker-map"
        y: bar.height
        width: parent.width
        height: parent.height - bar.height - panel.height
        lat: picker.lat
        lon: picker.lon
        zoom: picker.zoom
        reportsMoves: true
        controller: MapController { id: mapControl }
        accessibleName: Texts.t("app.chat_x.map_hint")
        onMoved: (lat, lon, zoom) => {
            picker.centreLat = lat
            picker.centreLon = lon
            picker.zoom = zoom
        }
        Column {
            anchors.right: parent.right; anchors.top: parent.top; anchors.margins: 12
            spacing: 8
            TarnIconButton {
                objectName: "chat-picker-zoom-in"
                glyph: "+"
                filled: true
                tooltip: Texts.t("app.chat_x.zoom_in")
                enabled: picker.zoom < 19
                onClicked: picker.zoomBy(1)
            }
            TarnIconButton {
                objectName: "chat-picker-zoom-out"
                glyph: "−"
                filled: true
                tooltip: Texts.t("app.chat_x.zoom_out")
                enabled: picker.zoom > 2
                onClicked: picker.zoomBy(-1)
            }
        }
    }
    Column {
        id: panel
        anchors.bottom: parent.bottom
        width: parent.width
        padding: 16
        spacing: 8
        TarnLabel {
            width: panel.width - 32
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
            text: Texts.t("app.chat_x.map_hint")
        }
        TarnLabel {
            objectName: "chat-picker-coords"
            text: linkMaker.centreCoordinates(picker.centreLat, picker.centreLon)
        }
        TarnButton {
            objectName: "chat-picker-use"
            label: Texts.t("app.chat_x.location_use")
            onClicked: {
                picker.picked(picker.centreLat, picker.centreLon)
                picker.close()
            }
        }
    }
}
