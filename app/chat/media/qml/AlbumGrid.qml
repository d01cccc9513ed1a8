pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design
import Tarn.Registry

// An album: the photos and videos one person sent close together, drawn as one grid of up to
// four tiles (the fourth says how many more the gallery holds). A tile opens the room's
// gallery at its message, by pointer or by Return/Space.
Item {
    id: grid
    // [{id, attachmentId, video, name, imageSource}] of the album's first row.
    property var tiles: []
    property real maxWidth: 260
    signal open(string messageId)
    readonly property int rev: ShellServices.textRevision
    readonly property var places: RoomRows.albumTiles(grid.tiles.length, grid.maxWidth)
    readonly property string firstId: grid.tiles.length > 0 ? grid.tiles[0].id : ""
    objectName: "chat-album-" + grid.firstId
    implicitWidth: grid.places.length > 0 ? Math.min(grid.maxWidth, 260) : 0
    implicitHeight: grid.places.length > 0 ? grid.places[grid.places.length - 1].y + grid.places[grid.places.length - 1].h : 0
    Accessible.role: Accessible.Grouping
    Accessible.name: ShellServices.text("app.chat_album.label", grid.rev, { count: grid.tiles.length })

    Repeater {
        model: grid.places
        delegate: Item {
            id: tile
            required property var modelData
            required property int index
            readonly property var item: grid.tiles[tile.index]
            x: tile.modelData.x
            y: tile.modelData.y
            width: tile.modelData.w
            height: tile.modelData.h
            objectName: "chat-album-tile-" + tile.item.id
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: tile.modelData.more > 0
                             ? ShellServices.text("app.chat_album.more", grid.rev, { count: tile.modelData.more })
                             : ShellServices.text(tile.item.video ? "app.chat_x.video_play" : "app.chat_x.photo_open", grid.rev,
                                          { name: tile.item.name })
            Accessible.onPressAction: grid.open(tile.item.id)
            Keys.onPressed: (event) => {
                if (TarnFocus.activates(event.key)) { event.accepted = true; grid.open(tile.item.id) }
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                clip: true
                color: TarnTokens.fill
                TarnIcon {
                    anchors.centerIn: parent
                    visible: tile.item.imageSource === "" && tile.item.video === true
                    code: TarnIcons.video
                    size: 32
                    color: TarnTokens.textSecondary
                }
                TarnLabel {
                    anchors.centerIn: parent
                    visible: tile.item.imageSource === "" && tile.item.video !== true
                    fontSize: 32
                    text: "🖼"
                }
                Image {
                    anchors.fill: parent
                    visible: tile.item.imageSource !== ""
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    sourceSize.width: Math.round(tile.width)
                    sourceSize.height: Math.round(tile.height)
                    source: tile.item.imageSource
                }
            }
            Rectangle {
                visible: tile.modelData.more === 0 && tile.item.video === true
                anchors.centerIn: parent
                width: 36; height: 36; radius: 18
                color: Qt.rgba(0, 0, 0, 0.54)
                TarnIcon { anchors.centerIn: parent; code: TarnIcons.play; size: 24; color: "white" }
            }
            Rectangle {
                visible: tile.modelData.more > 0
                anchors.fill: parent
                radius: 12
                color: Qt.rgba(0, 0, 0, 138 / 255)
                TarnLabel {
                    objectName: "chat-album-more-" + grid.firstId
                    anchors.centerIn: parent
                    fontSize: 28
                    weightOverride: Font.DemiBold
                    color: "white"
                    text: "+" + tile.modelData.more
                }
            }
            TarnFocusRing { radius: 12 }
            TapHandler { onTapped: grid.open(tile.item.id) }
        }
    }
}
