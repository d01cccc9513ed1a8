import QtQuick
import Tarn.Design

// The linked page's site, title, description and image; a tap opens the link.
Item {
    id: card
    property var deco: ({})
    signal openLink(string url)
    objectName: "chat-preview-" + (deco.id || "")
    implicitWidth: 300
    implicitHeight: previewColumn.implicitHeight + 12
    Accessible.role: Accessible.Link
    Accessible.name: deco.title || deco.siteName || ""
    Rectangle { width: 3; height: parent.height; radius: 1.5; color: TarnTokens.accent }
    Column {
        id: previewColumn
        x: 10; y: 6
        width: card.width - 12
        spacing: 2
        TarnLabel { visible: text !== ""; width: parent.width; textStyle: "caption"; color: TarnTokens.textSecondary; text: card.deco.siteName || "" }
        TarnLabel { visible: text !== ""; width: parent.width; textStyle: "label"; maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight; text: card.deco.title || "" }
        TarnLabel { visible: text !== ""; width: parent.width; textStyle: "caption"; maximumLineCount: 3; wrapMode: Text.Wrap; elide: Text.ElideRight; color: TarnTokens.textSecondary; text: card.deco.description || "" }
        Image {
            objectName: "chat-preview-image-" + (card.deco.id || "")
            visible: status === Image.Ready
            width: parent.width
            height: visible ? 120 : 0
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
            sourceSize.height: Math.ceil(120 * Screen.devicePixelRatio)
            source: card.deco.image || ""
        }
    }
    TapHandler { enabled: (card.deco.url || "") !== ""; onTapped: card.openLink(card.deco.url) }
}
