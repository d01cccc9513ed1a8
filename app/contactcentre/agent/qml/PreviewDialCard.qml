pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contactcentre
import Tarn.Design

// The preview campaign's lead inside the agent panel: nothing until the first load, then the
// empty state with Next, or the lead with Dial, Skip and Never, or (once dialled) the outcome
// form. Lead data is plain text. The state object decides; this card shows and commands.
TarnCard {
    id: card
    objectName: "preview-card"
    visible: st.loaded
    height: st.loaded ? implicitHeight : 0

    PreviewDialCardState {
        id: st
        onSaved: {
            code.text = ""
            note.text = ""
        }
    }
    Component.onCompleted: st.start()

    Column {
        width: parent.width
        spacing: 8
        TarnLabel {
            width: parent.width
            text: Texts.t("app.agent.preview_title")
            font.weight: Font.DemiBold
        }
        TarnLabel {
            objectName: "preview-offline"
            visible: st.offline
            width: parent.width
            text: Texts.t("app.agent.offline")
            color: TarnTokens.textSecondary
            wrapMode: Text.Wrap
        }
        TarnLabel {
            objectName: "preview-error"
            visible: st.failed
            width: parent.width
            text: Texts.t("app.agent.preview_failed")
            color: TarnTokens.danger
            wrapMode: Text.Wrap
        }
        TarnLabel {
            objectName: "preview-notice"
            visible: st.noticeKey !== ""
            width: parent.width
            text: st.noticeKey !== "" ? Texts.t(st.noticeKey) : ""
            wrapMode: Text.Wrap
        }
        TarnLabel {
            objectName: "preview-empty"
            visible: !st.hasLead
            width: parent.width
            text: Texts.t("app.agent.preview_none")
            color: TarnTokens.textSecondary
            wrapMode: Text.Wrap
        }
        TarnButton {
            objectName: "preview-next"
            visible: !st.hasLead
            variant: "secondary"
            size: "small"
            enabled: !st.busy
            label: Texts.t("app.agent.preview_next")
            onClicked: st.next()
        }
        TarnLabel {
            objectName: "preview-name"
            visible: st.hasLead
            width: parent.width
            text: st.name
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        TarnLabel {
            objectName: "preview-number"
            visible: st.hasLead
            text: st.number
        }
        TarnLabel {
            objectName: "preview-campaign"
            visible: st.hasLead
            width: parent.width
            text: st.hasLead ? Texts.t("app.agent.preview_campaign", st.campaignArgs) : ""
            color: TarnTokens.textSecondary
            wrapMode: Text.Wrap
        }
        Repeater {
            model: st.dataLines
            Row {
                id: line
                required property string lineKey
                required property string lineValue
                objectName: "preview-data-" + line.lineKey
                width: card.width - 2 * card.padding
                spacing: 0
                Accessible.role: Accessible.StaticText
                Accessible.name: line.lineKey + ": " + line.lineValue
                TarnLabel {
                    id: keyLabel
                    text: line.lineKey + ": "
                    font.weight: 600
                }
                TarnLabel {
                    width: line.width - keyLabel.width
                    text: line.lineValue
                    elide: Text.ElideRight
                }
            }
        }
        Flow {
            visible: st.hasLead && st.deciding
            width: parent.width
            spacing: 8
            TarnButton {
                objectName: "preview-dial"
                size: "small"
                enabled: !st.busy
                label: Texts.t("app.agent.preview_dial")
                onClicked: st.dial()
            }
            TarnButton {
                objectName: "preview-skip"
                variant: "secondary"
                size: "small"
                enabled: !st.busy
                label: Texts.t("app.agent.preview_skip")
                onClicked: st.skip()
            }
            TarnButton {
                objectName: "preview-never"
                variant: "ghost"
                size: "small"
                enabled: !st.busy
                label: Texts.t("app.agent.preview_never")
                onClicked: st.never()
            }
        }
        Column {
            objectName: "preview-outcome-form"
            visible: st.hasLead && !st.deciding
            width: parent.width
            spacing: 8
            TarnLabel { text: Texts.t("app.agent.preview_outcome") }
            Flow {
                objectName: "preview-outcome"
                width: parent.width
                spacing: 8
                Repeater {
                    model: st.outcomes
                    TarnChip {
                        id: chip
                        required property string modelData
                        objectName: "preview-outcome-" + chip.modelData
                        label: Texts.t("app.agent.preview_outcome_" + chip.modelData)
                        selected: st.outcome === chip.modelData
                        enabled: !st.busy
                        onTapped: st.setOutcome(chip.modelData)
                    }
                }
            }
            TarnTextField {
                id: code
                objectName: "preview-code"
                width: parent.width
                label: Texts.t("app.agent.preview_code")
                inputKey: "preview-code-input"
                maxLength: 128
                enabled: !st.busy
                onEdited: (value) => code.text = value
            }
            TarnTextField {
                id: note
                objectName: "preview-note"
                width: parent.width
                label: Texts.t("app.agent.preview_note")
                inputKey: "preview-note-input"
                maxLines: 3
                maxLength: 1000
                enabled: !st.busy
                onEdited: (value) => note.text = value
            }
            TarnButton {
                objectName: "preview-save"
                size: "small"
                enabled: !st.busy
                label: Texts.t("app.agent.preview_save")
                onClicked: st.save(code.text, note.text)
            }
        }
    }
}
