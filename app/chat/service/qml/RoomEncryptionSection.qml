pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn

// On a room's details: whether its messages are end-to-end encrypted and, when not, turning it
// on after a confirmation. Tells the page what to show as a toast by its text key.
Item {
    id: section
    property string roomId: ""
    signal toast(string key)
    objectName: "chat-e2e-section"
    visible: enc.loaded
    implicitHeight: box.implicitHeight
    height: visible ? implicitHeight : 0

    RoomEncryptionState {
        id: enc
        roomId: section.roomId
        onToast: (key) => section.toast(key)
    }

    TarnSection {
        id: box
        width: section.width
        header: Texts.t("app.chat_e2e.section", {})
        Column {
            width: parent ? parent.width : 0
            spacing: 8
            padding: 12
            TarnLabel {
                objectName: "chat-e2e-state"
                width: parent.width - 24
                maximumLineCount: 4
                text: !enc.enabled ? Texts.t("app.chat_e2e.off", {})
                    : !enc.hasGroup ? Texts.t("app.chat_e2e.on_no_keys", {})
                    : enc.verified ? Texts.t("app.chat_e2e.on_verified", {}) : Texts.t("app.chat_e2e.on", {})
            }
            TarnButton {
                objectName: "chat-e2e-enable"
                visible: !enc.enabled
                enabled: enc.canEnable
                variant: "secondary"
                label: Texts.t("app.chat_e2e.turn_on", {})
                onClicked: confirm.open()
            }
        }
    }

    B.Popup {
        id: confirm
        parent: section.Window.window ? section.Window.window.contentItem : section
        modal: true
        focus: true
        width: Math.min(480, (confirm.parent ? confirm.parent.width : 600) - 32)
        x: ((confirm.parent ? confirm.parent.width : 600) - width) / 2
        y: 96
        padding: 16
        onOpened: cancelButton.forceActiveFocus()
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated }
        Column {
            objectName: "chat-e2e-confirm"
            width: confirm.availableWidth
            spacing: 12
            TarnLabel {
                width: parent.width
                textStyle: "title"
                maximumLineCount: 4
                text: Texts.t("app.chat_x.e2e_enable_title", {})
            }
            TarnLabel {
                width: parent.width
                maximumLineCount: 8
                text: Texts.t("app.chat_x.e2e_enable_body", {})
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                TarnButton {
                    id: cancelButton
                    objectName: "chat-e2e-confirm-no"
                    variant: "ghost"
                    label: Texts.t("app.chat_e2e.cancel", {})
                    onClicked: confirm.close()
                }
                TarnButton {
                    objectName: "chat-e2e-confirm-yes"
                    label: Texts.t("app.chat_x.e2e_enable_confirm", {})
                    onClicked: {
                        confirm.close()
                        enc.enable()
                    }
                }
            }
        }
    }
}
