pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// A bot's or webhook's card: accent bar, title (a link when it has an accepted one), text and
// field values in the card Markdown (rendered rich text that was escaped piece by piece), images
// from the server, files and link buttons. Taps are reported with accepted links only.
Item {
    id: card
    property var card: ({})
    property var tr: function(key, args) { return key }
    signal openLink(string url)
    signal openFile(string attachmentId, string fileName)
    objectName: "chat-card"
    implicitWidth: 320
    implicitHeight: cardColumn.implicitHeight
    readonly property color accent: card.card.accent ? card.card.accent : TarnTokens.accent
    readonly property string linkStyle: "<style>a { color: " + TarnTokens.accentText + "; }</style>"

    Rectangle { width: 4; height: parent.height; radius: 2; color: card.accent }
    Column {
        id: cardColumn
        x: 12
        width: card.width - 12
        spacing: 6
        TarnLabel {
            objectName: "chat-card-title"
            visible: text !== ""
            width: parent.width
            textStyle: "headline"
            maximumLineCount: 3
            wrapMode: Text.Wrap
            font.underline: (card.card.titleLink || "") !== ""
            color: (card.card.titleLink || "") !== "" ? TarnTokens.accentText : TarnTokens.textPrimary
            text: card.card.title || ""
            TapHandler {
                objectName: "chat-card-title-link"
                enabled: (card.card.titleLink || "") !== ""
                onTapped: card.openLink(card.card.titleLink)
            }
        }
        Text {
            objectName: "chat-card-text"
            visible: (card.card.html || "") !== ""
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.RichText
            color: TarnTokens.textPrimary
            linkColor: TarnTokens.accentText
            font: TarnText.font("body", -1, 1.0)
            // Rich text takes its link colour from a style sheet, not from linkColor.
            text: (card.card.html || "") === "" ? "" : card.linkStyle + card.card.html
            onLinkActivated: link => card.openLink(link)
        }
        Flow {
            id: fields
            visible: (card.card.fields || []).length > 0
            width: parent.width
            spacing: 12
            readonly property int columns: width >= 420 ? 3 : 2
            readonly property real columnWidth: (width - (columns - 1) * 12) / columns
            Repeater {
                model: card.card.fields || []
                delegate: Column {
                    required property var modelData
                    required property int index
                    objectName: "chat-card-field-" + index
                    width: modelData.inline ? fields.columnWidth : fields.width
                    TarnLabel { width: parent.width; textStyle: "caption"; color: TarnTokens.textSecondary; text: parent.modelData.label }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        textFormat: Text.RichText
                        color: TarnTokens.textPrimary
                        linkColor: TarnTokens.accentText
                        font: TarnText.font("body", -1, 1.0)
                        text: card.linkStyle + parent.modelData.html
                        onLinkActivated: link => card.openLink(link)
                    }
                }
            }
        }
        Repeater {
            model: card.card.images || []
            delegate: Item {
                id: image
                required property var modelData
                objectName: "chat-card-image-" + modelData.id
                width: cardColumn.width
                height: modelData.failed ? fileTile.height : (picture.status === Image.Ready ? picture.height : 28)
                TarnSpinner { visible: !image.modelData.failed && image.modelData.source === ""; size: 20 }
                Image {
                    id: picture
                    objectName: "chat-card-image"
                    visible: !image.modelData.failed && status === Image.Ready
                    width: Math.min(parent.width, implicitWidth)
                    height: implicitWidth > 0 ? Math.min(240, width * implicitHeight / implicitWidth) : 0
                    fillMode: Image.PreserveAspectFit
                    // Decoded at most as wide as the card shows it, never at the sender's size.
                    sourceSize.width: Math.ceil(cardColumn.width * Screen.devicePixelRatio)
                    source: image.modelData.failed ? "" : image.modelData.source
                    Accessible.role: Accessible.Graphic
                    Accessible.name: image.modelData.alt
                    TapHandler {
                        objectName: "chat-card-image-tap"
                        onTapped: card.openFile(image.modelData.id, image.modelData.fileName)
                    }
                }
                CardFileTile {
                    id: fileTile
                    visible: image.modelData.failed || picture.status === Image.Error
                    width: parent.width
                    label: image.modelData.alt !== "" ? image.modelData.alt : card.tr("app.chat_rich.image")
                    size: image.modelData.size
                    onTapped: card.openFile(image.modelData.id, image.modelData.fileName)
                }
            }
        }
        Repeater {
            model: card.card.files || []
            delegate: CardFileTile {
                required property var modelData
                objectName: "chat-card-file-" + modelData.id
                width: cardColumn.width
                label: modelData.name
                size: modelData.size
                onTapped: card.openFile(modelData.id, modelData.name)
            }
        }
        Flow {
            visible: (card.card.buttons || []).length > 0
            width: parent.width
            spacing: 8
            Repeater {
                model: card.card.buttons || []
                delegate: TarnButton {
                    required property var modelData
                    required property int index
                    objectName: "chat-card-button-" + index
                    size: "small"
                    variant: modelData.variant
                    label: modelData.label
                    onClicked: card.openLink(modelData.url)
                }
            }
        }
        TarnLabel {
            objectName: "chat-card-footer"
            visible: text !== ""
            width: parent.width
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: card.card.footer || ""
        }
    }
}
