pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Inbox
import Tarn.Registry

// A text message to any number (the registry's "new-sms" sheet): the sender line, the
// recipient and the text. openFor(recipient, conversationId, text, focusItem) shows it; after a
// send it opens the thread and gives the keyboard back to `focusItem` (the opener's field).
FocusRestoringSheet {
    id: sheet
    objectName: "sms-new-popup"
    tall: true
    // Whether a send opens the thread (the thread screen itself stays where it is).
    property bool opensThread: true
    function openFor(recipient, conversationId, text, focusItem) {
        // Over the whole window, whatever item loaded the sheet.
        const host = sheet.parent
        if (host && host.Window.window) sheet.parent = host.Window.window.contentItem
        sheet.focusItem = focusItem || null
        form.start(conversationId || "", recipient || "", text || "")
        sheet.show()
        toField.input.forceActiveFocus()
    }
    onFinished: (result) => {
        form.end()
        if (typeof result === "string" && result !== "" && sheet.opensThread) ShellServices.push("/sms/" + encodeURIComponent(result))
    }
    NewSmsSheetState {
        id: form
        onSent: (conversationId) => sheet.finish(conversationId)
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            objectName: "sms-new-sheet"
            width: parent.width
            spacing: 12
            TarnLabel { textStyle: "title"; text: Texts.t("app.sms.new.title") }
            TarnLabel { textStyle: "caption"; color: TarnTokens.textSecondary; text: Texts.t("app.sms.new.from") }
            TarnLabel {
                objectName: "sms-new-from-fixed"
                visible: form.fromMode === "fixed"
                textFormat: Text.PlainText
                text: form.from
                Accessible.name: Texts.t("app.sms.new.from") + ": " + form.from
            }
            Flow {
                objectName: "sms-new-from-menu"
                visible: form.fromMode === "menu"
                width: parent.width
                spacing: 6
                Repeater {
                    model: form.lines
                    delegate: TarnChip {
                        id: lineChip
                        required property string number
                        required property string lineText
                        objectName: "sms-new-from-" + lineChip.number
                        label: lineChip.lineText
                        selected: form.from === lineChip.number
                        Accessible.name: Texts.t("app.sms.new.from") + ": " + lineChip.lineText
                        onTapped: form.from = lineChip.number
                    }
                }
            }
            TarnTextField {
                objectName: "sms-new-from"
                inputKey: "sms-new-from-input"
                visible: form.fromMode === "field"
                width: parent.width
                label: Texts.t("app.sms.new.from")
                help: form.from === "" ? Texts.t("app.sms.new.from_text") : ""
                text: form.from
                onEdited: (t) => form.from = t
            }
            TarnTextField {
                id: toField
                objectName: "sms-new-to"
                inputKey: "sms-new-to-input"
                width: parent.width
                label: Texts.t("app.sms.new.to")
                hint: Texts.t("app.sms.new.to_hint")
                text: form.to
                onEdited: (t) => form.to = t
            }
            TarnTextField {
                objectName: "sms-new-body"
                inputKey: "sms-new-body-input"
                width: parent.width
                label: Texts.t("app.sms.body_hint")
                maxLines: 5
                maxLength: 3200
                help: form.counterText
                text: form.body
                onEdited: (t) => form.body = t
            }
            TarnLabel {
                objectName: "sms-new-error"
                visible: form.errorKey !== ""
                width: parent.width
                wrapMode: Text.Wrap
                color: TarnTokens.danger
                text: form.errorKey !== "" ? Texts.t(form.errorKey) : ""
                Accessible.role: Accessible.AlertMessage
            }
            Row {
                spacing: 8
                anchors.right: parent.right
                TarnButton {
                    objectName: "sms-new-cancel"
                    variant: "ghost"
                    enabled: !form.sending
                    label: Texts.t("app.sms.new.cancel")
                    onClicked: sheet.finish(undefined)
                }
                TarnButton {
                    objectName: "sms-new-send"
                    enabled: form.canSend
                    loading: form.sending
                    label: Texts.t("app.sms.send")
                    onClicked: form.send()
                }
            }
        }
    }
}
