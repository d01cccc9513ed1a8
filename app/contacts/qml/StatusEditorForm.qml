pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The status editor's form: text, emoji with quick picks, the presence colour, the clear-after
// offered first, the error line, save and (for an existing status) delete.
Column {
    id: form
    objectName: "custom-status-editor"
    property var editor: null
    spacing: 12

    TarnLabel { text: Texts.t("app.forms.status.what"); textStyle: "caption"; color: TarnTokens.textSecondary }
    TarnTextField {
        id: textField
        objectName: "custom-status-text"
        inputKey: "custom-status-text-input"
        width: parent.width
        label: Texts.t("app.mystatus.text")
        hint: Texts.t("app.mystatus.text_hint", { count: 60 })
        maxLength: 60
        enabled: !form.editor.saving
        text: form.editor.text
        onEdited: (value) => form.editor.text = value
    }
    TarnTextField {
        objectName: "custom-status-emoji"
        inputKey: "custom-status-emoji-input"
        width: parent.width
        label: Texts.t("app.mystatus.emoji")
        enabled: !form.editor.saving
        text: form.editor.emoji
        onEdited: (value) => form.editor.emoji = value
    }
    Flow {
        width: parent.width
        spacing: 4
        Repeater {
            model: form.editor.emojiPicks
            delegate: TarnChip {
                id: pick
                required property string modelData
                objectName: "custom-status-emoji-" + pick.modelData
                label: pick.modelData
                dense: true
                selected: form.editor.emoji.trim() === pick.modelData
                onTapped: form.editor.emoji = pick.modelData
            }
        }
    }
    TarnFormSection {
        objectName: "custom-status-when"
        width: parent.width
        title: Texts.t("app.forms.status.when")
        TarnField {
            id: colourField
            objectName: "custom-status-colour-field"
            label: Texts.t("app.mystatus.colour")
            TarnSegmented {
                objectName: "custom-status-colour"
                Accessible.role: Accessible.Grouping
                Accessible.name: colourField.label
                options: [
                    { key: "custom-status-colour-available", value: "available", label: Texts.t("app.mystatus.colour_available") },
                    { key: "custom-status-colour-away", value: "away", label: Texts.t("app.mystatus.colour_away") },
                    { key: "custom-status-colour-busy", value: "busy", label: Texts.t("app.mystatus.colour_busy") }
                ]
                selected: form.editor.colour
                onChanged: (value) => form.editor.colour = value
            }
        }
    }
    TarnSection {
        width: parent.width
        header: Texts.t("app.mystatus.default_clear")
        Repeater {
            model: form.editor.clearChoices
            delegate: TarnListTile {
                id: clearRow
                required property string modelData
                objectName: "custom-status-clear-" + clearRow.modelData
                width: parent ? parent.width : 0
                tappable: true
                title: Texts.t("app.mystatus.clear_" + clearRow.modelData)
                trailing: clearRow.modelData === form.editor.defaultClear ? clearCheck : null
                onTapped: form.editor.defaultClear = clearRow.modelData
            }
        }
    }
    Component { id: clearCheck; TarnIcon { code: TarnIcons.check; size: 20 } }
    TarnLabel {
        objectName: "custom-status-error"
        width: parent.width
        visible: form.editor.errorKey !== ""
        wrapMode: Text.Wrap
        color: TarnTokens.danger
        text: Texts.t(form.editor.errorKey)
    }
    TarnButton {
        objectName: "custom-status-save"
        width: parent.width
        expand: true
        label: Texts.t("app.mystatus.save")
        loading: form.editor.saving
        enabled: !form.editor.saving
        onClicked: form.editor.save()
    }
    TarnButton {
        objectName: "custom-status-delete"
        width: parent.width
        expand: true
        visible: !form.editor.isNew
        variant: "secondary"
        label: Texts.t("app.mystatus.delete")
        enabled: !form.editor.saving
        onClicked: form.editor.remove()
    }
}
