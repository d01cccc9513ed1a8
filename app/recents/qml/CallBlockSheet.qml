pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn

// The sheet that blocks a caller, over a scrim: the number (or "callers without a number"),
// block or silence, calls and text messages, what a blocked caller hears and a note. Nothing is
// sent until Save; a refusal keeps the sheet open with the reason under the form.
B.Popup {
    id: sheet
    required property CallBlockForm form
    signal blocked()
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 300
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onOpened: blockCancel.forceActiveFocus()
    Connections {
        target: sheet.form
        // A sheet dismissed while its rule was being sent says nothing when the rule lands.
        function onSaved() {
            if (!sheet.visible) return
            sheet.close()
            sheet.blocked()
        }
    }
    contentItem: sheet.dialog
    readonly property Item dialog: TarnDialog {
        objectName: "block-editor"
        title: Texts.t("app.blocklist.add_title")
        content: Component {
            Column {
                spacing: 12
                TarnLabel {
                    width: parent.width
                    text: Texts.t("app.forms.block.number")
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                }
                TarnTextField {
                    objectName: "block-number"
                    width: parent.width
                    visible: !sheet.form.anonymous
                    label: Texts.t("app.blocklist.number")
                    inputKey: "block-number-input"
                    text: sheet.form.number
                    onEdited: (value) => sheet.form.setNumber(value)
                }
                TarnLabel {
                    objectName: "block-number-shown"
                    width: parent.width
                    visible: sheet.form.anonymous
                    text: Texts.t("app.blocklist.kind_anonymous")
                    wrapMode: Text.Wrap
                }
                TarnSegmented {
                    objectName: "block-action"
                    width: parent.width
                    selected: sheet.form.action
                    options: [{ key: "block-action-block", value: "block", label: Texts.t("app.blocklist.action_block") },
                              { key: "block-action-silence", value: "silence", label: Texts.t("app.blocklist.action_silence") }]
                    onChanged: (value) => sheet.form.setAction(value)
                }
                TarnLabel {
                    width: parent.width
                    text: Texts.t("app.blocklist.action_" + sheet.form.action + "_hint")
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                    wrapMode: Text.Wrap
                }
                TarnSwitchRow {
                    objectName: "block-calls"
                    width: parent.width
                    title: Texts.t("app.blocklist.calls")
                    value: sheet.form.calls
                    onChanged: (on) => sheet.form.setCalls(on)
                }
                TarnSwitchRow {
                    objectName: "block-sms"
                    width: parent.width
                    visible: !sheet.form.anonymous
                    title: Texts.t("app.blocklist.sms")
                    value: sheet.form.sms
                    onChanged: (on) => sheet.form.setSms(on)
                }
                Column {
                    width: parent.width
                    visible: sheet.form.showsResponses
                    TarnLabel {
                        width: parent.width
                        text: Texts.t("app.blocklist.response")
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                    }
                    Repeater {
                        model: ["rejected", "busy", "not_in_service"]
                        TarnListTile {
                            id: responseRow
                            required property string modelData
                            objectName: "block-response-" + responseRow.modelData
                            width: parent.width
                            tappable: true
                            title: Texts.t("app.blocklist.response_" + responseRow.modelData)
                            trailing: sheet.form.response === responseRow.modelData ? checkMark : null
                            Accessible.checkable: true
                            Accessible.checked: sheet.form.response === responseRow.modelData
                            onTapped: sheet.form.setResponse(responseRow.modelData)
                        }
                    }
                }
                TarnTextField {
                    objectName: "block-note"
                    width: parent.width
                    label: Texts.t("app.blocklist.note")
                    inputKey: "block-note-input"
                    maxLength: 400
                    text: sheet.form.note
                    onEdited: (value) => sheet.form.setNote(value)
                }
                TarnLabel {
                    objectName: "block-error"
                    width: parent.width
                    visible: sheet.form.errorKey !== ""
                    text: sheet.form.errorKey !== "" ? Texts.t(sheet.form.errorKey) : ""
                    color: TarnTokens.danger
                    wrapMode: Text.Wrap
                }
            }
        }
        actions: [
            TarnButton {
                id: blockCancel
                objectName: "block-cancel"
                variant: "ghost"
                size: "small"
                label: Texts.t("app.callkeys.cancel")
                onClicked: sheet.close()
            },
            TarnButton {
                objectName: "block-save"
                size: "small"
                loading: sheet.form.saving
                enabled: !sheet.form.saving
                label: Texts.t("app.blocklist.save")
                onClicked: sheet.form.save()
            }
        ]
    }
    Component {
        id: checkMark
        TarnIcon { code: TarnIcons.check; color: TarnTokens.accent }
    }
}
