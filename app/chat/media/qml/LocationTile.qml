import QtQuick
import Tarn.Chat
import Tarn.Design

// A shared place in a message: a still map with its pin and the place's label; a tap opens
// the full view with the coordinates, Directions and Open in Maps, whose links open in the
// system's maps through the app's link check.
Column {
    id: tile
    required property string messageId
    required property real lat
    required property real lon
    property string label: ""
    objectName: "chat-location-" + tile.messageId
    width: 260
    spacing: 6

    ChatLocationLinks { id: linkMaker }
    // Without a network the preview is a placeholder; the label and the full view stay.
    MapOnlineState { id: network }
    // Every message carries a tile, hidden; only one with a place asks and makes a map.
    readonly property bool hasPlace: tile.messageId !== ""
    property bool watchesNetwork: false
    function watchNetwork() {
        if (!tile.hasPlace || tile.watchesNetwork) return
        tile.watchesNetwork = true
        network.start()
    }
    onHasPlaceChanged: watchNetwork()
    Component.onCompleted: watchNetwork()

    Rectangle {
        objectName: "chat-location-map-" + tile.messageId
        width: 260; height: 132; radius: 12
        color: TarnTokens.surface
        border.color: TarnTokens.border
        TarnLabel {
            objectName: "chat-location-offline-" + tile.messageId
            visible: !network.online
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -10
            font.pixelSize: 32
            color: TarnTokens.textTertiary
            text: "📍"
            Accessible.ignored: true
        }
        // Only with a network: the map asks for its tiles as soon as it is made.
        Loader {
            id: mapLoader
            anchors.fill: parent
            anchors.margins: 1
            active: tile.hasPlace && network.online
            source: "qrc:/Tarn/Design/LocationMap.qml"
            // Bound, not set: a row the list reuses for another message moves its map.
            onLoaded: {
                const map = mapLoader.item as LocationMap
                map.objectName = Qt.binding(() => "chat-location-preview-" + tile.messageId)
                map.preview = true
                map.lat = Qt.binding(() => tile.lat)
                map.lon = Qt.binding(() => tile.lon)
                map.zoom = 14
                map.accessibleName = Qt.binding(() => tile.label !== "" ? tile.label : Texts.t("app.chat_x.location"))
            }
        }
        TarnLabel {
            anchors.bottom: parent.bottom; anchors.bottomMargin: 8
            anchors.horizontalCenter: parent.horizontalCenter
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: linkMaker.coordinates(tile.lat, tile.lon)
        }
        Accessible.role: Accessible.Button
        Accessible.name: Texts.t("app.convo_loc.open_full")
        Accessible.onPressAction: tile.openFull()
        TapHandler { objectName: "chat-location-map-tap"; onTapped: tile.openFull() }
    }
    TarnLabel {
        objectName: "chat-location-label-" + tile.messageId
        width: parent.width
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        text: "📍 " + (tile.label !== "" ? tile.label : Texts.t("app.chat_x.location"))
    }

    // The full view, over the window, made when opened and gone when closed.
    Component { id: fullView; LocationFullView {} }
    function openFull() {
        const host = tile.Window.window ? tile.Window.window.contentItem : tile
        fullView.createObject(host, { lat: tile.lat, lon: tile.lon, label: tile.label })
    }
}
