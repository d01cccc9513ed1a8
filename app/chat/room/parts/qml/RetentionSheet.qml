pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Chat
import Tarn.Design

// The room's message-retention sheet: the period in force, its source, a legal hold, and for
// those who may change it the company's policy or a custom period. Escape or Cancel close it;
// The keyboard starts on the chosen mode; Enter in the amount saves.
B.Popup {
    id: popup
    objectName: "chat-retention-popup"
    property RoomRetentionState sheet: null
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 600
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onOpened: popup.contentItem.forceActiveFocus()
    onClosed: if (popup.sheet) popup.sheet.closed()
    Connections {
        target: popup.sheet
        function onOpened() { popup.open() }
        function onDone() { popup.close() }
    }
    TarnDialog {
        objectName: "chat-retention-sheet"
        anchors.fill: parent
        title: Texts.t("app.chat_ret.title")
        content: Component {
            Column {
                id: form
                readonly property RoomRetentionState st: popup.sheet
                // Without an editor the sheet itself keeps the keyboard (Escape closes it).
                readonly property bool lockedView: form.st !== null && form.st.loaded && !form.st.mayChange
                onLockedViewChanged: if (form.lockedView) popup.contentItem.forceActiveFocus()
                width: parent ? parent.width : 400
                spacing: 12
                Column {
                    visible: form.st !== null && form.st.loadErrorKey !== ""
                    width: form.width
                    spacing: 8
                    TarnLabel {
                        width: form.width
                        wrapMode: Text.Wrap
                        color: TarnTokens.dangerText
                        text: form.st && form.st.loadErrorKey !== "" ? Texts.t(form.st.loadErrorKey) : ""
                    }
                    TarnButton {
                        objectName: "chat-retention-error"
                        variant: "secondary"
                        label: Texts.t("app.hub.retry")
                        onClicked: form.st.retry()
                    }
                }
                Item {
                    visible: form.st !== null && form.st.loadErrorKey === "" && !form.st.loaded
                    width: form.width
                    height: visible ? 200 : 0
                    TarnSpinner { anchors.centerIn: parent; visible: parent.visible; size: 24 }
                }
                Column {
                    visible: form.st !== null && form.st.loaded
                    width: form.width
                    spacing: 12
                    TarnLabel {
                        objectName: "chat-retention-current"
                        width: form.width
                        wrapMode: Text.Wrap
                        textStyle: "bodyLarge"
                        text: form.st && form.st.loaded ? Texts.t(form.st.currentKey, { count: form.st.currentCount }) : ""
                    }
                    TarnLabel {
                        objectName: "chat-retention-source"
                        width: form.width
                        wrapMode: Text.Wrap
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                        text: form.st && form.st.loaded ? Texts.t(form.st.sourceKey) : ""
                    }
                    TarnNotice {
                        objectName: "chat-retention-hold-banner"
                        visible: form.st !== null && form.st.onHold
                        width: form.width
                        tone: "warning"
                        title: Texts.t("app.chat_ret.hold_title")
                        message: Texts.t("app.chat_ret.hold_body")
                    }
                    TarnLabel {
                        objectName: "chat-retention-locked"
                        visible: form.st !== null && form.st.loaded && !form.st.mayChange
                        width: form.width
                        wrapMode: Text.Wrap
                        color: TarnTokens.textSecondary
                        text: Texts.t("app.chat_ret.locked")
                    }
                    Column {
                        id: editor
                        visible: form.st !== null && form.st.mayChange
                        width: form.width
                        spacing: 12
                        // Once loaded the keyboard starts on the chosen mode.
                        onVisibleChanged: if (editor.visible) mode.pick(Math.max(0, mode.thumbIndex))
                        TarnSegmented {
                            id: mode
                            objectName: "chat-retention-mode"
                            width: form.width
                            options: [
                                { key: "chat-retention-mode-company", value: false, label: Texts.t("app.chat_ret.use_company") },
                                { key: "chat-retention-mode-custom", value: true, label: Texts.t("app.chat_ret.custom") }
                            ]
                            selected: form.st ? form.st.custom : false
                            onChanged: (value) => form.st.custom = value
                        }
                        TarnSegmented {
                            objectName: "chat-retention-unit"
                            visible: form.st !== null && form.st.custom
                            width: form.width
                            options: [
                                { key: "chat-retention-unit-days", value: false, label: Texts.t("app.chat_ret.unit_days") },
                                { key: "chat-retention-unit-years", value: true, label: Texts.t("app.chat_ret.unit_years") }
                            ]
                            selected: form.st ? form.st.years : false
                            onChanged: (value) => form.st.years = value
                        }
                        TarnTextField {
                            visible: form.st !== null && form.st.custom
                            width: form.width
                            inputKey: "chat-retention-amount"
                            tabularFigures: true
                            maxLength: 6
                            label: form.st && form.st.years ? Texts.t("app.chat_ret.amount_years") : Texts.t("app.chat_ret.amount_days")
                            help: form.st ? Texts.t("app.chat_ret.range", { min: form.st.minDays, max: form.st.maxDays }) : ""
                            error: form.st && form.st.rangeError ? Texts.t("app.chat_ret.err_range", { min: form.st.minDays, max: form.st.maxDays }) : ""
                            text: form.st ? form.st.amount : ""
                            onEdited: (text) => form.st.amount = text
                            onSubmitted: form.st.save()
                        }
                        TarnLabel {
                            objectName: "chat-retention-save-error"
                            visible: form.st !== null && form.st.saveErrorKey !== ""
                            width: form.width
                            wrapMode: Text.Wrap
                            color: TarnTokens.dangerText
                            text: form.st && form.st.saveErrorKey !== "" ? Texts.t(form.st.saveErrorKey) : ""
                        }
                    }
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
                visible: popup.sheet !== null && popup.sheet.loaded && popup.sheet.mayChange
                label: Texts.t("app.chat_ret.save")
                loading: popup.sheet !== null && popup.sheet.saving
                enabled: popup.sheet !== null && !popup.sheet.saving
                onClicked: popup.sheet.save()
            }
        ]
    }
}
