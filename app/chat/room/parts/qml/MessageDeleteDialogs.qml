pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// The questions before a message is hidden for this user or deleted for everyone, and the
// notice that a room under a legal hold keeps its messages. The confirm button has the focus;
// Esc or a press outside answers "no".
Item {
    id: dialogs
    property MessageDeleteState deletion: null
    // An item inside the window's overlay host, which shows the toasts.
    property Item host: null
    readonly property var question: dialogs.deletion ? dialogs.deletion.question : ({})
    readonly property bool asking: dialogs.question.kind !== undefined
    readonly property bool deleting: dialogs.question.kind === "delete"
    readonly property bool holdShown: dialogs.deletion ? dialogs.deletion.holdShown : false
    onAskingChanged: dialogs.asking ? questionPopup.open() : questionPopup.close()
    onHoldShownChanged: dialogs.holdShown ? holdPopup.open() : holdPopup.close()

    Connections {
        target: dialogs.deletion
        function onToast(key: string) { TarnItems.showToast(dialogs.host, Texts.t(key), {}) }
    }

    B.Popup {
        id: questionPopup
        objectName: "chat-message-question"
        modal: true
        focus: true
        width: Math.min(420, dialogs.width - 32)
        x: (dialogs.width - width) / 2
        y: (dialogs.height - height) / 2
        padding: 16
        onOpened: yes.forceActiveFocus()
        // Any close that is not the confirm button is a "no".
        onClosed: if (dialogs.deletion) dialogs.deletion.answer(false)
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
        Column {
            objectName: dialogs.deleting ? "chat-delete-dialog" : "chat-confirm"
            width: questionPopup.availableWidth
            spacing: 12
            TarnLabel {
                width: parent.width
                maximumLineCount: 3
                textStyle: "headline"
                text: dialogs.asking ? Texts.t(dialogs.question.titleKey) : ""
            }
            TarnLabel {
                width: parent.width
                maximumLineCount: 8
                text: dialogs.asking ? Texts.t(dialogs.question.bodyKey) : ""
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                TarnButton {
                    objectName: dialogs.deleting ? "chat-delete-cancel" : "chat-confirm-no"
                    variant: "ghost"
                    label: Texts.t("app.chat.cancel")
                    onClicked: dialogs.deletion.answer(false)
                }
                TarnButton {
                    id: yes
                    objectName: dialogs.deleting ? "chat-delete-confirm" : "chat-confirm-yes"
                    variant: "danger"
                    label: dialogs.asking ? Texts.t(dialogs.question.confirmKey) : ""
                    onClicked: dialogs.deletion.answer(true)
                }
            }
        }
    }

    B.Popup {
        id: holdPopup
        objectName: "chat-legal-hold-popup"
        modal: true
        focus: true
        width: Math.min(420, dialogs.width - 32)
        x: (dialogs.width - width) / 2
        y: (dialogs.height - height) / 2
        padding: 16
        onOpened: ok.forceActiveFocus()
        onClosed: if (dialogs.deletion) dialogs.deletion.closeHold()
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
        Column {
            objectName: "chat-legal-hold-dialog"
            width: holdPopup.availableWidth
            spacing: 12
            TarnLabel { width: parent.width; maximumLineCount: 3; textStyle: "headline"; text: Texts.t("app.chat_ret.hold_title") }
            TarnLabel { width: parent.width; maximumLineCount: 8; text: Texts.t("app.chat_ret.hold_body") }
            TarnButton {
                id: ok
                objectName: "chat-legal-hold-ok"
                anchors.right: parent.right
                label: Texts.t("app.chat_ret.ok")
                onClicked: dialogs.deletion.closeHold()
            }
        }
    }
}
