pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// One change set in the administrator's copilot: its status, each step with its field changes
// and result, and the actions its status offers (all off while the screen is busy).
TarnCard {
    id: card
    required property var changeSet
    required property bool busy
    required property var texts  // the screen: t(key, args)
    signal apply()
    signal discard()
    signal undo()
    objectName: "copilot-cs-" + (card.changeSet.id || "")
    readonly property var steps: card.changeSet.steps || []
    Column {
        width: parent.width
        spacing: 6
        TarnLabel {
            text: card.texts.t("app.admin_copilot.changes")
            textStyle: "headline"
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        TarnLabel {
            objectName: "copilot-status"
            text: card.changeSet.statusKey ? card.texts.t(card.changeSet.statusKey) : ""
            color: TarnTokens.textSecondary
        }
        Repeater {
            model: card.steps
            delegate: Column {
                id: step
                required property var modelData
                width: parent.width
                spacing: 2
                TarnLabel {
                    objectName: "copilot-step-" + step.modelData.index
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: card.texts.t("app.admin_copilot.step", {index: step.modelData.index}) + ": " + step.modelData.summary
                }
                TarnLabel {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: step.modelData.methodPath
                    color: TarnTokens.textSecondary
                    textStyle: "caption"
                }
                Repeater {
                    model: step.modelData.changes
                    delegate: TarnLabel {
                        required property var modelData
                        objectName: modelData.key
                        width: step.width
                        wrapMode: Text.Wrap
                        text: modelData.field + ": "
                              + (modelData.beforeEmpty ? card.texts.t("app.admin_copilot.empty_value") : modelData.before)
                              + " \u2192 "
                              + (modelData.afterEmpty ? card.texts.t("app.admin_copilot.empty_value") : modelData.after)
                    }
                }
                TarnLabel {
                    visible: step.modelData.resultKey === ""
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: card.texts.t(step.modelData.undoKey)
                    color: TarnTokens.textSecondary
                    textStyle: "caption"
                }
                TarnLabel {
                    objectName: "copilot-result-" + step.modelData.index
                    visible: step.modelData.resultKey !== ""
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: step.modelData.resultKey !== "" ? card.texts.t(step.modelData.resultKey, step.modelData.resultArgs) : ""
                }
                TarnLabel {
                    visible: step.modelData.undoFailure !== ""
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: card.texts.t("app.admin_copilot.result_undo_failed", {detail: step.modelData.undoFailure})
                    color: TarnTokens.dangerText
                }
            }
        }
        Row {
            spacing: 8
            topPadding: 4
            TarnButton {
                objectName: "copilot-apply"
                visible: card.changeSet.canApply === true
                label: card.texts.t("app.admin_copilot.apply")
                enabled: !card.busy
                Accessible.name: label
                onClicked: card.apply()
            }
            TarnButton {
                objectName: "copilot-discard"
                visible: card.changeSet.canApply === true
                variant: "ghost"
                label: card.texts.t("app.admin_copilot.discard")
                enabled: !card.busy
                Accessible.name: label
                onClicked: card.discard()
            }
            TarnButton {
                objectName: "copilot-undo"
                visible: card.changeSet.undoable === true
                variant: "secondary"
                label: card.texts.t("app.admin_copilot.undo")
                enabled: !card.busy
                Accessible.name: label
                onClicked: card.undo()
            }
        }
    }
}
