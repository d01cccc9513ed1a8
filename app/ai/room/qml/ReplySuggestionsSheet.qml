pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Ai
import Tarn.Design

// The replies the device's model suggested for a room: one button each (Tab walks them, Return
// or a click takes one), the notice that they were written here, and Close. `chosen` hands the
// room the reply for its composer.
B.Popup {
    id: sheet
    required property RoomRepliesState replies
    property Item restoreFocus: null
    signal chosen(string text)
    objectName: "chat-ai-replies-popup"
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 600) - 32)
    x: ((parent ? parent.width : width) - width) / 2
    y: 72
    padding: 16
    onOpened: if (choices.count > 0) choices.itemAt(0).forceActiveFocus(); else closeButton.forceActiveFocus()
    onClosed: if (sheet.restoreFocus) sheet.restoreFocus.forceActiveFocus()
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
    Column {
        objectName: "chat-ai-replies"
        width: sheet.availableWidth
        spacing: 12
        TarnLabel { objectName: "chat-ai-replies-title"; textStyle: "headline"; text: Texts.t("app.ondevice_ai.replies_title") }
        Repeater {
            id: choices
            model: sheet.replies.replies
            delegate: TarnButton {
                required property string modelData
                required property int index
                objectName: "chat-ai-reply-" + index
                width: parent ? parent.width : 0
                variant: "secondary"
                label: modelData
                onClicked: { const text = sheet.replies.choose(index); sheet.close(); sheet.chosen(text) }
            }
        }
        TarnLabel {
            objectName: "chat-ai-replies-notice"
            width: parent.width
            wrapMode: Text.Wrap
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: Texts.t("app.ondevice_ai.notice")
        }
        TarnButton {
            id: closeButton
            objectName: "chat-ai-replies-close"
            anchors.right: parent.right
            variant: "ghost"
            size: "small"
            label: Texts.t("app.chat_files.close")
            onClicked: sheet.close()
        }
    }
}
