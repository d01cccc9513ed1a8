pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Contactcentre
import Tarn.Design

// The wrap-up of a queue call, over a scrim: the server's codes as chips (a second tap on the
// chosen one clears it), a note and Save. Closing the sheet saves nothing and blocks nothing.
// Its opener calls openFor(call id) and hears dispositionSaved().
B.Popup {
    id: sheet
    readonly property DispositionSheetState form: DispositionSheetState {}
    signal dispositionSaved()
    function openFor(callId) {
        sheet.form.begin(callId)
        sheet.open()
    }
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 300
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onOpened: dispositionCancel.forceActiveFocus()
    Connections {
        target: sheet.form
        function onSaved() {
            if (!sheet.visible) return
            sheet.close()
            sheet.dispositionSaved()
        }
    }
    contentItem: sheet.dialog
    readonly property Item dialog: TarnDialog {
        objectName: "disposition-picker"
        title: Texts.t("app.agent.disposition_title")
        content: Component {
            Column {
                spacing: 12
                TarnLabel {
                    width: parent.width
                    text: Texts.t("app.agent.disposition_lead")
                    color: TarnTokens.textSecondary
                    wrapMode: Text.Wrap
                }
                TarnSpinner {
                    objectName: "disposition-loading"
                    visible: sheet.form.loading
                    anchors.horizontalCenter: parent.horizontalCenter
                    Accessible.name: Texts.t("app.polish.loading")
                }
                TarnLabel {
                    objectName: "disposition-none"
                    width: parent.width
                    visible: !sheet.form.loading && sheet.form.codeCount === 0
                    text: Texts.t("app.agent.disposition_none")
                    wrapMode: Text.Wrap
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    visible: sheet.form.codeCount > 0
                    Repeater {
                        model: sheet.form.codes
                        TarnChip {
                            id: chip
                            required property string code
                            required label
                            objectName: "disposition-code-" + chip.code
                            selected: sheet.form.selected === chip.code
                            enabled: !sheet.form.saving
                            onTapped: sheet.form.toggle(chip.code)
                        }
                    }
                }
                TarnTextField {
                    objectName: "disposition-note"
                    width: parent.width
                    label: Texts.t("app.agent.disposition_note")
                    inputKey: "disposition-note-input"
                    maxLines: 2
                    maxLength: 1000
                    text: sheet.form.note
                    onEdited: (value) => sheet.form.setNote(value)
                }
                TarnLabel {
                    objectName: "disposition-message"
                    width: parent.width
                    visible: sheet.form.messageKey !== ""
                    text: sheet.form.messageKey !== "" ? Texts.t(sheet.form.messageKey) : ""
                    color: TarnTokens.danger
                    wrapMode: Text.Wrap
                }
            }
        }
        actions: [
            TarnButton {
                id: dispositionCancel
                objectName: "disposition-cancel"
                variant: "ghost"
                size: "small"
                label: Texts.t("app.callkeys.cancel")
                onClicked: sheet.close()
            },
            TarnButton {
                objectName: "disposition-save"
                size: "small"
                loading: sheet.form.saving
                enabled: sheet.form.canSave
                label: Texts.t("app.agent.disposition_save")
                onClicked: sheet.form.save()
            }
        ]
    }
}
