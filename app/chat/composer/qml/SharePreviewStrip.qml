pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The files about to be shared, one tile each, and a line for the items that were not taken.
Column {
    id: strip
    property var tiles: null
    property int count: 0
    property int dropped: 0
    spacing: 8
    ListView {
        id: list
        objectName: "share-preview"
        visible: strip.count > 0
        width: strip.width
        height: 76
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        model: strip.tiles
        Accessible.role: Accessible.List
        Accessible.name: Texts.t("app.msg3s.title")
        delegate: SharedFileTile {
            required property string tileKey
            required path
            required name
            required kind
            required glyph
            required sizeText
            required readable
            required problem
            objectName: "share-tile-" + tileKey
        }
    }
    TarnLabel {
        objectName: "share-dropped"
        visible: strip.dropped > 0
        width: strip.width
        text: Texts.t("app.chat_and.share_dropped", { "count": strip.dropped })
        color: TarnTokens.textSecondary
        wrapMode: Text.Wrap
    }
}
