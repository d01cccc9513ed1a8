import QtQuick
import Tarn

// A shared place in a message: a plain map box with its pin (the server offers no map tiles)
// and the place's label; a tap opens the full view with the coordinates, Directions and Open
// in Maps, whose links open in the system's maps through the app's link check.
Column {
    id: tile
    required property string messageId
    required property real lat
    required property real lon
    property string label: ""
    readonly property int rev: Shell.textRevision
    function t(key, args) { return Shell.text(key, tile.rev, args || {}) }
    objectName: "chat-location-" + tile.messageId
    width: 260
    spacing: 6

    ChatLocationLinks { id: linkMaker }

    Rectangle {
        objectName: "chat-location-map-" + tile.messageId
        width: 260; height: 132; radius: 12
        color: TarnTokens.surface
        border.color: TarnTokens.border
        TarnLabel {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -10
            font.pixelSize: 32
            color: TarnTokens.accent
            text: "📍"
        }
        TarnLabel {
            anchors.bottom: parent.bottom; anchors.bottomMargin: 8
            anchors.horizontalCenter: parent.horizontalCenter
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: linkMaker.coordinates(tile.lat, tile.lon)
        }
        Accessible.role: Accessible.Button
        Accessible.name: tile.t("app.convo_loc.open_full")
        Accessible.onPressAction: full.open()
        TapHandler { objectName: "chat-location-map-tap"; onTapped: full.open() }
    }
    TarnLabel {
        objectName: "chat-location-label-" + tile.messageId
        width: parent.width
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        text: "📍 " + (tile.label !== "" ? tile.label : tile.t("app.chat_x.location"))
    }

    // The full view, over the window.
    Rectangle {
        id: full
        objectName: "chat-location-full"
        // Focus once the tap that opened it has ended (a tap on the room may move the focus).
        function open() { full.visible = true; Qt.callLater(() => full.forceActiveFocus()) }
        parent: tile.Window.window ? tile.Window.window.contentItem : tile
        anchors.fill: parent
        z: 900
        visible: false
        color: TarnTokens.background
        focus: visible
        Keys.onShortcutOverride: (e) => e.accepted = e.key === Qt.Key_Escape
        Keys.onPressed: (e) => { if (e.key === Qt.Key_Escape) { full.visible = false; e.accepted = true } }
        MouseArea { anchors.fill: parent }
        Item {
            id: bar
            width: parent.width; height: 56
            TarnIconButton {
                objectName: "chat-location-full-back"
                x: 8; anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.chevronLeft
                tooltip: tile.t("app.shell.back")
                onClicked: full.visible = false
            }
            TarnLabel {
                anchors.centerIn: parent
                width: parent.width - 120
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                textStyle: "headline"
                text: tile.label !== "" ? tile.label : tile.t("app.chat_x.location")
            }
        }
        Rectangle {
            objectName: "chat-location-full-map"
            y: bar.height
            width: parent.width
            height: parent.height - bar.height - buttons.height - 32
            color: TarnTokens.surface
            TarnLabel { anchors.centerIn: parent; font.pixelSize: 48; color: TarnTokens.accent; text: "📍" }
            TarnLabel {
                anchors.bottom: parent.bottom; anchors.bottomMargin: 16
                anchors.horizontalCenter: parent.horizontalCenter
                objectName: "chat-location-full-coords"
                color: TarnTokens.textSecondary
                text: linkMaker.coordinates(tile.lat, tile.lon)
            }
        }
        Row {
            id: buttons
            anchors.bottom: parent.bottom; anchors.bottomMargin: 16
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            height: 48
            // The first link the system opens wins; the second is the fallback.
            function openFirst(list) { for (const u of list) if (Shell.openExternalLink(u)) return }
            TarnButton {
                objectName: "chat-location-full-directions"
                property var links: linkMaker.directions(tile.lat, tile.lon)
                variant: "primary"
                label: tile.t("app.chatloc.directions")
                onClicked: buttons.openFirst(links)
            }
            TarnButton {
                objectName: "chat-location-full-open"
                property var links: linkMaker.placeLinks(tile.lat, tile.lon, tile.label)
                variant: "secondary"
                label: tile.t("app.chat_x.open_in_maps")
                onClicked: buttons.openFirst(links)
            }
        }
    }
}
