import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Ai
import Tarn.Chat
import Tarn.Design

// The answer of a server AI assist: its title, the text (scrolled beyond 460 px), Close and,
// for a draft, the button that takes it. `used` tells the room the draft was taken.
B.Popup {
    id: result
    required property RoomAiState ai
    property Item restoreFocus: null
    signal used(string text)
    objectName: "chat-ai-result-popup"
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 600) - 32)
    x: ((parent ? parent.width : width) - width) / 2
    y: 72
    padding: 16
    onOpened: (result.ai.actionKey !== "" ? useButton : closeButton).forceActiveFocus()
    onClosed: if (result.restoreFocus) result.restoreFocus.forceActiveFocus()
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
    Column {
        objectName: "chat-ai-result"
        width: result.availableWidth
        spacing: 12
        TarnLabel { objectName: "chat-ai-title"; textStyle: "headline"; text: result.ai.titleKey !== "" ? Texts.t(result.ai.titleKey) : "" }
        // The text is the assistant's.
        TagChip { objectName: "chat-ai-label"; text: Texts.t("app.chat_collab.ai_label"); icon: TarnIcons.information }
        Flickable {
            width: parent.width
            height: Math.min(460, answer.implicitHeight)
            contentHeight: answer.implicitHeight
            clip: true
            TarnLabel {
                id: answer
                objectName: "chat-ai-text"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: result.ai.text
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TarnButton {
                id: closeButton
                objectName: "chat-ai-close"
                variant: "ghost"
                size: "small"
                label: Texts.t("app.chat_files.close")
                onClicked: result.close()
            }
            TarnButton {
                id: useButton
                objectName: "chat-ai-use"
                visible: result.ai.actionKey !== ""
                label: result.ai.actionKey !== "" ? Texts.t(result.ai.actionKey) : ""
                onClicked: { const text = result.ai.useResult(); result.close(); result.used(text) }
            }
        }
    }
}
