pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Chat
import Tarn.Design

// The administrator's retention of one room: the period in days (empty: the company's policy,
// 1 to 3650) and the legal hold, saved together. Loads when shown; Save only once loaded;
// Escape or Cancel closes without saving.
B.Popup {
    id: popup
    objectName: "chat-retention-popup"
    property string roomId: ""
    parent: T.Overlay.overlay
    width: parent ? parent.width : 480
    height: parent ? parent.height : 600
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onOpened: st.load()

    AdminRetentionState {
        id: st
        roomId: popup.roomId
        onSaved: popup.close()
    }
    TarnDialog {
        objectName: "chat-retention-dialog"
        width: Math.min(480, popup.width - 24)
        height: Math.min(popup.height, 460)
        anchors.centerIn: parent
        title: Texts.t("app.chat_adm.retention_title")
        content: Component {
            Column {
                id: form
                width: parent ? parent.width : 400
                spacing: 8
                TarnSpinner { visible: !st.loaded && !st.loadFailed; size: 24; strokeWidth: 2 }
                TarnLabel {
                    objectName: "chat-retention-failed"
                    visible: st.loadFailed
                    width: form.width
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    color: TarnTokens.dangerText
                    text: Texts.t("app.chat_adm.load_failed")
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                TarnTextField {
                    id: daysField
                    objectName: "chat-retention-days"
                    inputKey: "chat-retention-days-input"
                    visible: st.loaded
                    width: form.width
                    label: Texts.t("app.chat_adm.days")
                    hint: Texts.t("app.chat_adm.days_hint", { "max": 3650 })
                    tabularFigures: true
                    text: st.days
                    onEdited: (text) => st.days = text
                    onSubmitted: st.save()
                    onVisibleChanged: if (visible) daysField.input.forceActiveFocus()
                }
                TarnSwitchRow {
                    objectName: "chat-retention-hold"
                    visible: st.loaded
                    width: form.width
                    title: Texts.t("app.chat_adm.legal_hold")
                    subtitle: Texts.t("app.chat_adm.legal_hold_hint")
                    value: st.legalHold
                    onChanged: (value) => st.legalHold = value
                }
                TarnLabel {
                    objectName: "chat-retention-invalid"
                    visible: st.daysInvalid
                    width: form.width
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    color: TarnTokens.dangerText
                    text: Texts.t("app.chat_adm.days_invalid", { "max": 3650 })
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                TarnLabel {
                    objectName: "chat-retention-save-failed"
                    visible: st.saveFailed
                    width: form.width
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    color: TarnTokens.dangerText
                    text: Texts.t("app.chat_adm.save_failed")
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
            }
        }
        actions: [
            TarnButton {
                objectName: "chat-retention-cancel"
                variant: "ghost"
                label: Texts.t("app.chat.cancel")
                onClicked: popup.close()
            },
            TarnButton {
                objectName: "chat-retention-save"
                visible: st.loaded
                enabled: !st.saving
                label: Texts.t("app.chat_extras.save")
                onClicked: st.save()
            }
        ]
    }
}
