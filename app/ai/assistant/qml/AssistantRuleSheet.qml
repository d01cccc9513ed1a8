pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Ai
import Tarn.Design

// The sheet that builds one new screening rule: when (a condition, with an intent or a number
// where it needs one), then (an action, with an extension for a colleague). It sends nothing;
// `built(rule)` hands the rule to the rules editor. Each opening starts afresh.
B.Popup {
    id: sheet
    objectName: "assistant-rule-sheet"
    parent: T.Overlay.overlay
    width: parent ? Math.min(parent.width, 560) : 420
    height: parent ? parent.height : 600
    x: parent ? (parent.width - width) / 2 : 0
    modal: true; focus: true; padding: 16
    closePolicy: B.Popup.CloseOnEscape
    signal built(var rule)
    onAboutToShow: {
        form.reset()
        number.text = ""
        extension.text = ""
    }
    background: Rectangle { color: TarnTokens.background; border.color: TarnTokens.border; radius: 12 }

    AssistantRuleSheetState { id: form }

    function indexOf(list, value) {
        for (let i = 0; i < list.length; ++i) if (list[i].value === value) return i
        return -1
    }

    contentItem: Flickable {
        contentHeight: column.implicitHeight + 16
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: 12
            TarnLabel {
                text: Texts.t("app.assistant.rules_add")
                textStyle: "title"
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            TarnLabel { text: Texts.t("app.assistant.rules_when"); textStyle: "label" }
            TarnComboBox {
                objectName: "assistant-rule-condition"
                width: parent.width
                model: form.conditions
                textRole: "label"
                currentIndex: sheet.indexOf(form.conditions, form.condition)
                Accessible.name: Texts.t("app.assistant.rules_when")
                onActivated: (index) => form.setCondition(form.conditions[index].value)
            }
            TarnLabel { visible: form.needs === "intent"; text: Texts.t("app.assistant.rules_intent"); textStyle: "label" }
            TarnComboBox {
                objectName: "assistant-rule-intent"
                visible: form.needs === "intent"
                width: parent.width
                model: form.intents
                textRole: "label"
                currentIndex: sheet.indexOf(form.intents, form.intent)
                Accessible.name: Texts.t("app.assistant.rules_intent")
                onActivated: (index) => form.setIntent(form.intents[index].value)
            }
            TarnTextField {
                id: number
                visible: form.needs === "number"
                width: parent.width
                inputKey: "assistant-rule-number"
                label: Texts.t("app.assistant.rules_number")
                onEdited: (text) => form.setNumber(text)
            }
            TarnLabel { text: Texts.t("app.assistant.rules_then"); textStyle: "label" }
            TarnComboBox {
                objectName: "assistant-rule-action"
                width: parent.width
                model: form.actions
                textRole: "label"
                currentIndex: sheet.indexOf(form.actions, form.action)
                Accessible.name: Texts.t("app.assistant.rules_then")
                onActivated: (index) => form.setAction(form.actions[index].value)
            }
            TarnTextField {
                id: extension
                visible: form.needsExtension
                width: parent.width
                inputKey: "assistant-rule-extension"
                label: Texts.t("app.assistant.rules_extension")
                onEdited: (text) => form.setExtension(text)
            }
            TarnButton {
                objectName: "assistant-rule-done"
                width: parent.width
                label: Texts.t("app.assistant.rules_add_done")
                enabled: form.canAdd
                Accessible.name: label
                onClicked: {
                    const rule = form.rule()
                    sheet.close()
                    sheet.built(rule)
                }
            }
        }
    }
}
