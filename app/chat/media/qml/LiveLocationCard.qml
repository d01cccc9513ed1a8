pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// A message's live location: the last position on a still map that follows each new one, or a
// waiting box before the first; how long the sharing still runs, or that it has ended. It
// follows the share's events and turns to ended on its own. A tap on the map opens the full
// view of the position (no label), as Enter or Space do on it. Stop is offered on a share
// this computer runs.
Column {
    id: card
    property var share: undefined
    objectName: "chat-live-" + live.sessionId
    width: 260
    spacing: 6
    LiveLocationState { id: live; share: card.share }
    ChatLocationLinks { id: linkMaker }
    MapOnlineState { id: network }
    // Only a card with a position asks whether maps can load.
    property bool watchesNetwork: false
    readonly property bool needsMap: live.hasPosition
    function watchNetwork() {
        if (!needsMap || watchesNetwork) return
        watchesNetwork = true
        network.start()
    }
    onNeedsMapChanged: watchNetwork()
    Component.onCompleted: watchNetwork()
    Component { id: fullView; LocationFullView {} }
    function openFull() {
        const host = card.Window.window ? card.Window.window.contentItem : card
        fullView.createObject(host, { lat: live.lat, lon: live.lon, label: "" })
    }

    Rectangle {
        objectName: live.hasPosition ? "chat-live-map" : "chat-live-waiting"
        width: 260; height: 132; radius: 12
        color: TarnTokens.surface
        border.color: TarnTokens.border
        clip: true
        TarnLabel {
            visible: !live.hasPosition || !network.online
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -10
            font.pixelSize: 32
            color: TarnTokens.textTertiary
            text: "📍"
        }
        LocationMap {
            objectName: "chat-live-preview"
            visible: live.hasPosition && network.online
            // Only a share with a position makes a map.
            active: live.hasPosition
            anchors.fill: parent
            anchors.margins: 1
            preview: true
            // The map starts here; later positions move it through the controller.
            lat: live.lat
            lon: live.lon
            zoom: 15
            controller: MapController { id: mapControl }
            accessibleName: Texts.t("app.chat_x.location")
        }
        Connections {
            target: live
            // Not bound: a binding would already hold the new position when the handler runs.
            property real lastLat: NaN
            property real lastLon: NaN
            function onChanged() {
                if (!live.hasPosition || (live.lat === lastLat && live.lon === lastLon)) return
                lastLat = live.lat
                lastLon = live.lon
                mapControl.recenter(live.lat, live.lon)
            }
        }
        TarnLabel {
            anchors.bottom: parent.bottom; anchors.bottomMargin: 8
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 16
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: live.hasPosition ? linkMaker.coordinates(live.lat, live.lon) : Texts.t("app.msg3v.live_waiting")
        }
        Accessible.role: live.hasPosition ? Accessible.Button : Accessible.StaticText
        Accessible.name: live.hasPosition ? Texts.t("app.convo_loc.open_full") : Texts.t("app.msg3v.live_waiting")
        Accessible.onPressAction: if (live.hasPosition) card.openFull()
        TapHandler { objectName: "chat-live-map-tap"; enabled: live.hasPosition; onTapped: card.openFull() }
        activeFocusOnTab: live.hasPosition
        Keys.onPressed: (e) => {
            if (!live.hasPosition || !TarnFocus.activates(e.key)) return
            e.accepted = true
            card.openFull()
        }
        TarnFocusRing { radius: 12 }
    }
    Row {
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8; height: 8; radius: 4
            color: live.live ? TarnTokens.accent : TarnTokens.textTertiary
        }
        TarnLabel {
            objectName: "chat-live-status"
            textStyle: "caption"
            color: live.live ? TarnTokens.accentText : TarnTokens.textSecondary
            text: live.live ? Texts.t(live.endsKey, { count: live.endsCount }) : Texts.t("app.msg3v.live_ended")
        }
    }
    TarnButton {
        objectName: "chat-live-stop"
        visible: live.canStop || live.stopping
        variant: "ghost"
        size: "small"
        label: Texts.t("app.msg3v.live_stop")
        loading: live.stopping
        enabled: live.canStop
        onClicked: live.stop()
    }
}
