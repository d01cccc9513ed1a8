import QtQuick
import Tarn.Chat
import Tarn.Design
import Tarn.Registry

// A shared place over the whole window: its label, the coordinates, Directions and Open in
// Maps (through the app's link check). Esc or Back closes it and it is destroyed.
Rectangle {
    id: full
    property real lat: 0
    property real lon: 0
    property string label: ""
    function close() { full.visible = false; full.destroy() }
    // A live place keeps the map on it as new positions arrive.
    onLatChanged: mapControl.recenter(full.lat, full.lon)
    onLonChanged: mapControl.recenter(full.lat, full.lon)
    objectName: "chat-location-full"
    anchors.fill: parent
    z: 900
    color: TarnTokens.background
    focus: true
    // Focus once the tap that opened it has ended (a tap on the room may move the focus).
    Timer { interval: 0; running: true; onTriggered: full.forceActiveFocus() }
    Keys.onShortcutOverride: (e) => e.accepted = e.key === Qt.Key_Escape
    Keys.onPressed: (e) => { if (e.key === Qt.Key_Escape) { full.close(); e.accepted = true } }
    MouseArea { anchors.fill: parent }
    ChatLocationLinks { id: linkMaker }
    Item {
        id: bar
        width: parent.width; height: 56
        TarnIconButton {
            objectName: "chat-location-full-back"
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            tooltip: Texts.t("app.shell.back")
            onClicked: full.close()
        }
        TarnLabel {
            anchors.centerIn: parent
            width: parent.width - 120
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textStyle: "headline"
            text: full.label !== "" ? full.label : Texts.t("app.chat_x.location")
        }
    }
    Rectangle {
        objectName: "chat-location-full-map"
        y: bar.height
        width: parent.width
        height: parent.height - bar.height - buttons.height - 32
        color: TarnTokens.surface
        LocationMap {
            id: map
            objectName: "chat-location-full-mapview"
            anchors.fill: parent
            lat: full.lat
            lon: full.lon
            zoom: 15
            controller: MapController { id: mapControl }
            accessibleName: full.label !== "" ? full.label : Texts.t("app.chat_x.location")
        }
        TarnLabel {
            anchors.bottom: parent.bottom; anchors.bottomMargin: 16
            anchors.horizontalCenter: parent.horizontalCenter
            objectName: "chat-location-full-coords"
            color: TarnTokens.textSecondary
            text: linkMaker.coordinates(full.lat, full.lon)
        }
    }
    Row {
        id: buttons
        anchors.bottom: parent.bottom; anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        height: 48
        // The first link the system opens wins; the second is the fallback.
        function openFirst(list: list<string>) { for (const u of list) if (ShellServices.openExternalLink(u)) return }
        TarnButton {
            objectName: "chat-location-full-directions"
            readonly property var links: linkMaker.directions(full.lat, full.lon)
            variant: "primary"
            label: Texts.t("app.chatloc.directions")
            onClicked: buttons.openFirst(links)
        }
        TarnButton {
            objectName: "chat-location-full-open"
            readonly property var links: linkMaker.placeLinks(full.lat, full.lon, full.label)
            variant: "secondary"
            label: Texts.t("app.chat_x.open_in_maps")
            onClicked: buttons.openFirst(links)
        }
    }
}
