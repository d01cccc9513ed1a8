pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contacts
import Tarn.Design

// The favourites above the colleague list: a tile per favourite colleague (with their presence
// mark), per starred contact and per starred number, scrolling sideways. A tap, Return or Space
// opens the person, or dials the number;
// each tile is a Tab stop, Left and Right move between the tiles, Tab goes on into the list.
// Nothing is shown without favourites.
Column {
    id: root
    objectName: "people-favourites-row"
    signal colleagueOpened(string userId)
    signal contactOpened(string book, string contactId)
    signal numberDialled(string number)
    // Tab from the last tile: where the keyboard goes next.
    signal leaveForward()
    readonly property int count: favourites.count
    visible: favourites.count > 0
    height: visible ? implicitHeight : 0
    spacing: 8

    FavouritesRowState { id: favourites }
    Component.onCompleted: favourites.start()

    TarnSectionHeading {
        width: root.width
        text: Texts.t("app.people.seg.favourites")
    }
    Flickable {
        id: strip
        width: root.width
        height: 100
        contentWidth: tileRow.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Row {
            id: tileRow
            spacing: 4
            Repeater {
                id: tiles
                model: favourites.tiles
                delegate: Item {
                    id: tile
                    required property int index
                    required property string tileKey
                    required property string kind
                    required property string itemId
                    required property string label
                    required property string dot
                    required property string book
                    required property string number
                    objectName: "favourite-tile-" + tile.tileKey
                    width: 76
                    height: 100
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: tile.label
                    Accessible.onPressAction: tile.activate()
                    function activate() {
                        if (tile.kind === "colleague") root.colleagueOpened(tile.itemId)
                        else if (tile.kind === "number") root.numberDialled(tile.number)
                        else root.contactOpened(tile.book, tile.itemId)
                    }
                    // A focused tile is scrolled into view.
                    onActiveFocusChanged: {
                        if (!tile.activeFocus) return
                        if (tile.x < strip.contentX) strip.contentX = tile.x
                        else if (tile.x + tile.width > strip.contentX + strip.width)
                            strip.contentX = tile.x + tile.width - strip.width
                    }
                    Keys.onPressed: (e) => {
                        if (TarnFocus.activates(e.key)) {
                            e.accepted = true
                            tile.activate()
                        } else if (e.key === Qt.Key_Left || e.key === Qt.Key_Right) {
                            e.accepted = TarnFocus.step(tile, tileRow, e.key === Qt.Key_Right)
                        } else if (e.key === Qt.Key_Tab) {
                            e.accepted = true
                            root.leaveForward()
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: press.pressed ? TarnTokens.alpha(TarnTokens.textPrimary, 0.08) : "transparent"
                    }
                    TarnFocusRing { radius: 12 }
                    Column {
                        y: 6
                        width: parent.width
                        spacing: 4
                        TarnAvatar {
                            anchors.horizontalCenter: parent.horizontalCenter
                            size: 56
                            name: tile.label
                            presence: tile.dot
                        }
                        TarnLabel {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            textFormat: Text.PlainText
                            textStyle: "caption"
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            text: tile.label
                        }
                    }
                    MouseArea {
                        id: press
                        anchors.fill: parent
                        onClicked: tile.activate()
                    }
                }
            }
        }
    }
}
