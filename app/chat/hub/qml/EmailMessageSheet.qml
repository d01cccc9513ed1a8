pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Chat
import Tarn.Design

// E-mails one message (or its thread) through the user's Gmail: To, Cc, Subject, a note, the
// thread switch for a message in a thread, and Send. While the Google link is known to be
// unusable the connect hint stands in for the form. The keyboard starts in To; Tab walks the
// fields and Send.
B.Popup {
    id: popup
    objectName: "chat-email-popup"
    property EmailSheetState sheet: null
    // An item inside the window's overlay host, which shows the toasts (the popup itself sits
    // in the window's overlay, outside that host).
    property Item host: null
    parent: T.Overlay.overlay
    width: parent ? parent.width : 560
    height: parent ? parent.height : 600
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onClosed: if (popup.sheet) popup.sheet.close()
    // Opens the form for the message, when it may be e-mailed.
    function begin(messageId: string) {
        if (popup.sheet && popup.sheet.begin(messageId)) popup.open()
    }
    readonly property bool formShown: popup.sheet !== null && popup.sheet.linkState !== "unusable"
    Connections {
        target: popup.sheet
        function onSent(recipients: int) {
            popup.close()
            TarnItems.showToast(popup.host, Texts.t("app.chat_google.email_sent", { "count": recipients }), {})
        }
    }
    TarnDialog {
        objectName: "chat-email-sheet"
        width: Math.min(560, popup.width)
        height: popup.height
        anchors.horizontalCenter: parent.horizontalCenter
        title: Texts.t("app.chat_google.email_title")
        content: Component {
            Column {
                id: form
                width: parent ? parent.width : 400
                spacing: 8
                TarnTextField {
                    id: toField
                    visible: popup.formShown
                    width: form.width
                    inputKey: "chat-email-to"
                    label: Texts.t("app.chat_google.email_to")
                    hint: Texts.t("app.chat_google.email_to_hint")
                    text: popup.sheet ? popup.sheet.to : ""
                    onEdited: (text) => popup.sheet.to = text
                    Component.onCompleted: toField.input.forceActiveFocus()
                    // Each opening starts here (the form is built once, at the first).
                    Connections {
                        target: popup
                        function onOpened() { toField.input.forceActiveFocus() }
                    }
                }
                TarnTextField {
                    visible: popup.formShown
                    width: form.width
                    inputKey: "chat-email-cc"
                    label: Texts.t("app.chat_google.email_cc")
                    text: popup.sheet ? popup.sheet.cc : ""
                    onEdited: (text) => popup.sheet.cc = text
                }
                TarnTextField {
                    visible: popup.formShown
                    width: form.width
                    inputKey: "chat-email-subject"
                    label: Texts.t("app.chat_google.email_subject")
                    maxLength: 200
                    text: popup.sheet ? popup.sheet.subject : ""
                    onEdited: (text) => popup.sheet.subject = text
                }
                TarnTextField {
                    visible: popup.formShown
                    width: form.width
                    inputKey: "chat-email-note"
                    label: Texts.t("app.chat_google.email_note")
                    maxLines: 3
                    maxLength: 4000
                    text: popup.sheet ? popup.sheet.note : ""
                    onEdited: (text) => popup.sheet.note = text
                }
                TarnSwitchRow {
                    objectName: "chat-email-thread"
                    visible: popup.formShown && popup.sheet.inThread
                    width: form.width
                    title: Texts.t("app.chat_google.email_thread")
                    value: popup.sheet !== null && popup.sheet.thread
                    onChanged: (value) => popup.sheet.thread = value
                }
                TarnLabel {
                    visible: popup.formShown
                    width: form.width
                    wrapMode: Text.Wrap
                    color: TarnTokens.textSecondary
                    text: Texts.t("app.chat_google.email_from")
                }
                GoogleConnectPanel {
                    objectName: "chat-email-connect"
                    visible: !popup.formShown && popup.sheet !== null
                    width: form.width
                    hintKey: popup.sheet ? popup.sheet.connectHintKey : ""
                    installId: popup.sheet ? popup.sheet.installId : ""
                    stillNotConnected: popup.sheet !== null && popup.sheet.stillNotConnected
                    onCheck: popup.sheet.recheck()
                    onStatusStale: popup.sheet.recheck()
                }
                TarnLabel {
                    objectName: "chat-email-problem"
                    visible: popup.sheet !== null && popup.sheet.problemKey !== ""
                    width: form.width
                    wrapMode: Text.Wrap
                    color: TarnTokens.dangerText
                    text: popup.sheet && popup.sheet.problemKey !== "" ? Texts.t(popup.sheet.problemKey) : ""
                }
            }
        }
        actions: [
            TarnButton {
                objectName: "chat-email-cancel"
                variant: "ghost"
                label: Texts.t("app.chat.cancel")
                onClicked: popup.close()
            },
            TarnButton {
                objectName: "chat-email-send"
                label: Texts.t("app.chat_google.email_send")
                enabled: popup.sheet !== null && popup.sheet.canSend
                loading: popup.sheet !== null && popup.sheet.sending
                onClicked: popup.sheet.send()
            }
        ]
    }
}
