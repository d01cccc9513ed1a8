pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// The question before the picked messages are deleted for everyone.
B.Popup {
    id: deleteConfirm
    property ChatRoomScreenState screen: null
    modal: true
    focus: true
    width: Math.min(420, (parent ? parent.width : 420) - 32)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - implicitHeight) / 2 : 0
    padding: 16
    onOpened: deleteYes.forceActiveFocus()
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
    Column {
        objectName: "chat-delete-picked-dialog"
        width: deleteConfirm.availableWidth
        spacing: 12
        TarnLabel { textStyle: "headline"; text: Texts.t("app.chat_collab.delete_picked_title") }
        TarnLabel {
            width: parent.width
            wrapMode: Text.Wrap
            text: Texts.t("app.chat_collab.delete_picked_body",
                          { count: deleteConfirm.screen ? deleteConfirm.screen.selection.selectedIds.length : 0 })
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TarnButton {
                objectName: "chat-delete-picked-cancel"
                variant: "ghost"
                label: Texts.t("app.chat.cancel")
                onClicked: deleteConfirm.close()
            }
            TarnButton {
                id: deleteYes
                objectName: "chat-delete-picked-confirm"
                variant: "danger"
                label: Texts.t("app.chat_collab.delete_picked")
                onClicked: { deleteConfirm.close(); deleteConfirm.screen.selection.deletePicked() }
            }
        }
    }
}
