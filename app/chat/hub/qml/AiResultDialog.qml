pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn

// The text the server's AI wrote (a drafted reply or a translation) under the AI label, with
// Close and, for a draft, Use, which hands the text on for the composer.
B.Popup {
    id: popup
    objectName: "chat-ai-popup"
    property ChatAiState ai: null
    // An item inside the window's overlay host, which shows the toasts (the popup itself sits
    // in the window's overlay, outside that host).
    property Item host: null
    property string titleKey: ""
    property string text: ""
    property string useKey: ""
    property string messageId: ""
    signal used(string text, string messageId)
    parent: T.Overlay.overlay
    width: parent ? parent.width : 560
    height: parent ? parent.height : 600
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    Connections {
        target: popup.ai
        function onResult(titleKey: string, text: string, useKey: string, messageId: string) {
            popup.titleKey = titleKey
            popup.text = text
            popup.useKey = useKey
            popup.messageId = messageId
            popup.open()
        }
        function onToast(key: string) { TarnItems.showToast(popup.host, Texts.t(key), {}) }
    }
    TarnDialog {
        objectName: "chat-ai-result"
        width: Math.min(520, popup.width)
        height: popup.height
        anchors.horizontalCenter: parent.horizontalCenter
        title: Texts.t(popup.titleKey)
        content: Component {
            Column {
                id: body
                width: parent ? Math.min(parent.width, 460) : 400
                spacing: 8
                TarnLabel {
                    objectName: "chat-ai-label"
                    color: TarnTokens.textSecondary
                    textStyle: "caption"
                    text: Texts.t("app.chat_collab.ai_label")
                }
                TarnLabel {
                    objectName: "chat-ai-text"
                    width: body.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: popup.text
                }
            }
        }
        actions: [
            TarnButton {
                objectName: "chat-ai-close"
                variant: popup.useKey === "" ? "primary" : "ghost"
                label: Texts.t("app.chat_files.close")
                onClicked: popup.close()
            },
            TarnButton {
                objectName: "chat-ai-use"
                visible: popup.useKey !== ""
                label: popup.useKey !== "" ? Texts.t(popup.useKey) : ""
                onClicked: {
                    popup.close()
                    popup.used(popup.text, popup.messageId)
                }
            }
        ]
    }
}
