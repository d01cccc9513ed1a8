import QtQuick
import Tarn.Design

// One file of a share: a picture as a cover-fitted thumbnail, anything else as a tile with a
// glyph, the name and the size. A file that cannot be read says so; a file that failed in the
// last send carries the alert badge.
Item {
    id: tile
    property string path: ""
    property string name: ""
    property string kind: "file-attachment"
    property string glyph: "file"
    property string sizeText: ""
    property bool readable: true
    property bool problem: false
    readonly property bool picture: kind === "image" && readable && thumb.status !== Image.Error
    width: picture ? 76 : 132
    height: 76
    Accessible.role: picture ? Accessible.Graphic : Accessible.StaticText
    Accessible.name: tile.readable ? tile.name : Texts.t("app.chat_and.share_unreadable", { "names": tile.name })
    Accessible.description: tile.sizeText

    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 12
        color: TarnTokens.surfaceElevated
        border.color: tile.readable ? TarnTokens.border : TarnTokens.danger
        clip: true
        Image {
            id: thumb
            anchors.fill: parent
            visible: tile.picture
            source: tile.kind === "image" && tile.readable ? "file://" + tile.path : ""
            sourceSize.width: 152
            sourceSize.height: 152
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        Column {
            visible: !tile.picture
            anchors.centerIn: parent
            width: parent.width - 16
            spacing: 4
            TarnIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 22
                code: !tile.readable ? TarnIcons.warning
                    : tile.glyph === "image" ? TarnIcons.camera
                    : tile.glyph === "video" ? TarnIcons.video
                    : tile.glyph === "audio" ? TarnIcons.mic : TarnIcons.paperclip
                color: tile.readable ? TarnTokens.textSecondary : TarnTokens.danger
            }
            TarnLabel {
                width: parent.width
                visible: tile.name !== "" && !(tile.kind === "image" && tile.readable)
                text: tile.name
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                horizontalAlignment: Text.AlignHCenter
                textStyle: "caption"
            }
            TarnLabel {
                width: parent.width
                visible: tile.sizeText !== "" && tile.kind !== "image"
                text: tile.sizeText
                horizontalAlignment: Text.AlignHCenter
                textStyle: "caption"
                color: TarnTokens.textSecondary
            }
        }
    }
    Rectangle {
        objectName: "share-tile-alert"
        visible: tile.problem || !tile.readable
        anchors { top: parent.top; right: parent.right; topMargin: 4; rightMargin: 4 }
        width: 20; height: 20; radius: 10
        color: TarnTokens.surfaceElevated
        TarnIcon { anchors.centerIn: parent; size: 16; code: TarnIcons.warning; color: TarnTokens.danger }
    }
}
