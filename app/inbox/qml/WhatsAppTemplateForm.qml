pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Tarn.Design
import Tarn.Inbox

// The WhatsApp channel's sendable templates: pick one, fill its values, its header (text, a
// link, or a file for a media header) and its button values, see the preview, send. Closes with
// the filled form for the screen's sendTemplate; dismissed, with nothing.
FocusRestoringSheet {
    id: sheet
    objectName: "inbox-wa"
    property string channelId: ""
    property int selected: -1
    property var values: []
    property var buttonValues: []
    property string header: ""
    property string headerFile: ""
    property bool tooBig: false
    maxWidth: 560
    tall: true
    readonly property whatsAppTemplateChoice chosen: form.templateAt(sheet.selected)
    WhatsAppTemplateFormState { id: form }
    onOpened: { sheet.reset(); sheet.selected = -1; form.start(sheet.channelId) }
    function reset() { sheet.values = []; sheet.buttonValues = []; sheet.header = ""; sheet.headerFile = ""; sheet.tooBig = false }
    function select(i) {
        sheet.reset()
        sheet.selected = i
        sheet.values = new Array(sheet.chosen.parameterCount).fill("")
        sheet.buttonValues = new Array(sheet.chosen.buttons.length).fill("")
    }
    function setValue(i, text) { let v = sheet.values.slice(); v[i] = text; sheet.values = v }
    function setButton(i, text) { let v = sheet.buttonValues.slice(); v[i] = text; sheet.buttonValues = v }
    readonly property bool canSend: sheet.selected >= 0
                                    && form.sendable(sheet.selected, sheet.values, sheet.header, sheet.headerFile !== "", sheet.buttonValues)
    function send() {
        const t = sheet.chosen
        let buttons = []
        for (let i = 0; i < t.buttons.length; ++i) buttons.push({ index: t.buttons[i], value: sheet.buttonValues[i] || "" })
        sheet.finish({ name: t.name, language: t.language, parameters: sheet.values.map((v) => v.trim()),
                       headerFormat: t.headerFormat, headerParameter: t.headerParameter, header: sheet.header,
                       headerFile: sheet.headerFile, buttons: buttons })
    }
    FileDialog {
        id: picker
        onAccepted: {
            sheet.tooBig = form.fileTooBig(picker.selectedFile)
            sheet.headerFile = sheet.tooBig ? "" : "" + picker.selectedFile
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: 10
            TarnLabel { textStyle: "headline"; text: Texts.t("app.inbox.wa_title") }
            TarnLabel { width: parent.width; wrapMode: Text.Wrap; color: TarnTokens.textSecondary; text: Texts.t("app.inbox.wa_hint") }
            TarnSpinner { visible: form.loading }
            TarnLabel { objectName: "inbox-wa-failed"; visible: !form.loading && form.failed; text: Texts.t("app.inbox.wa_failed") }
            TarnLabel {
                objectName: "inbox-wa-none"
                visible: !form.loading && !form.failed && form.templateCount === 0
                text: Texts.t("app.inbox.wa_none")
            }
            Repeater {
                model: form.templates
                delegate: TarnListTile {
                    id: templateRow
                    required property string templateName
                    required property string language
                    required property string body
                    required property int index
                    objectName: "inbox-wa-" + templateRow.templateName + "-" + templateRow.language
                    visible: !form.loading && !form.failed
                    width: column.width
                    title: templateRow.templateName + " · " + templateRow.language
                    subtitle: templateRow.body
                    tappable: true
                    highlight: sheet.selected === templateRow.index ? title : ""
                    Accessible.name: title
                    onTapped: sheet.select(templateRow.index)
                }
            }
            TarnButton {
                objectName: "inbox-wa-refresh"
                visible: !form.loading
                variant: "ghost"; size: "small"
                label: Texts.t("app.inbox.wa_refresh")
                onClicked: { sheet.selected = -1; sheet.reset(); form.refresh() }
            }
            Rectangle { visible: sheet.selected >= 0; width: parent.width; height: 1; color: TarnTokens.border }
            TarnLabel {
                visible: sheet.selected >= 0 && !sheet.chosen.headerParameter && sheet.chosen.headerText !== ""
                color: TarnTokens.textSecondary
                text: sheet.chosen.headerText
            }
            TarnTextField {
                objectName: "inbox-wa-header-field"
                inputKey: "inbox-wa-header"
                visible: sheet.selected >= 0 && sheet.chosen.headerParameter && sheet.headerFile === ""
                width: parent.width
                label: Texts.t(sheet.chosen.headerFormat === "TEXT" ? "app.inbox.wa_header_text" : "app.inbox.wa_header_link")
                text: sheet.header
                onEdited: (text) => sheet.header = text
            }
            Row {
                visible: sheet.headerFile !== ""
                spacing: 8
                TarnLabel {
                    objectName: "inbox-wa-header-file"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, column.width - 140)
                    elide: Text.ElideMiddle
                    text: sheet.headerFile.split("/").pop()
                }
                TarnButton {
                    objectName: "inbox-wa-header-remove"
                    variant: "ghost"; size: "small"
                    label: Texts.t("app.inbox.wa_header_remove")
                    onClicked: sheet.headerFile = ""
                }
            }
            TarnButton {
                objectName: "inbox-wa-header-pick"
                visible: sheet.selected >= 0 && sheet.chosen.needsFile && sheet.headerFile === ""
                variant: "ghost"; size: "small"
                label: Texts.t("app.inbox.wa_header_pick")
                onClicked: picker.open()
            }
            TarnLabel {
                objectName: "inbox-wa-header-too-big"
                visible: sheet.tooBig
                color: TarnTokens.danger
                text: Texts.t("app.inbox.wa_header_too_big")
            }
            Repeater {
                model: sheet.selected >= 0 ? sheet.chosen.parameterCount : 0
                delegate: TarnTextField {
                    required property int index
                    objectName: "inbox-wa-param-field-" + index
                    inputKey: "inbox-wa-param-" + index
                    width: column.width
                    label: Texts.t("app.inbox.wa_param", { n: index + 1 })
                    onEdited: (text) => sheet.setValue(index, text)
                }
            }
            Repeater {
                model: sheet.selected >= 0 ? sheet.chosen.buttons : []
                delegate: TarnTextField {
                    required property var modelData
                    required property int index
                    objectName: "inbox-wa-button-field-" + modelData
                    inputKey: "inbox-wa-button-" + modelData
                    width: column.width
                    label: Texts.t("app.inbox.wa_button", { n: modelData + 1 })
                    onEdited: (text) => sheet.setButton(index, text)
                }
            }
            TarnLabel {
                objectName: "inbox-wa-preview"
                visible: sheet.selected >= 0
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: sheet.selected >= 0 ? form.preview(sheet.selected, sheet.values) : ""
            }
            TarnButton {
                objectName: "inbox-wa-send"
                visible: sheet.selected >= 0
                enabled: sheet.canSend
                label: Texts.t("app.inbox.wa_send")
                onClicked: sheet.send()
            }
        }
    }
}
