pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Ai
import Tarn.Design
import Tarn.Registry

// Under a voicemail transcript: summarise and translate on this computer. An empty box while
// neither is offered (this desktop build has no model).
Item {
    id: panel
    objectName: "ondevice-ai-transcript"
    property string transcript: ""
    property bool offerSummary: true
    property string language: ""
    readonly property int rev: ShellServices.textRevision
    function t(key) { return ShellServices.text(key, panel.rev) }
    readonly property bool offered: st.canSummarise || st.canTranslate
    implicitHeight: offered ? column.implicitHeight : 0
    height: implicitHeight
    visible: offered
    OnDeviceTranscriptPanelState {
        id: st
        transcript: panel.transcript
        offerSummary: panel.offerSummary
        language: panel.language
    }
    Component.onCompleted: st.start()
    Column {
        id: column
        width: parent.width
        spacing: 6
        Row {
            spacing: 8
            TarnButton {
                objectName: "ondevice-ai-summarise"
                visible: st.canSummarise && st.summary === ""
                variant: "secondary"; size: "small"
                icon: TarnIcons.star
                label: panel.t("app.ondevice_ai.summarise")
                enabled: !st.busy
                Accessible.name: label
                onClicked: st.summarise()
            }
            TarnButton {
                objectName: "ondevice-ai-translate"
                visible: st.canTranslate && st.translation === ""
                variant: "secondary"; size: "small"
                icon: TarnIcons.globe
                label: panel.t("app.ondevice_ai.translate")
                enabled: !st.busy
                Accessible.name: label
                onClicked: st.translate()
            }
        }
        B.ProgressBar {
            visible: st.busy
            width: parent.width
            indeterminate: true
            Accessible.name: panel.t("app.ondevice_ai.working")
        }
        TarnLabel {
            objectName: "ondevice-ai-error"
            visible: st.errorKey !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: st.errorKey !== "" ? panel.t(st.errorKey) : ""
            color: TarnTokens.textSecondary
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        TarnLabel {
            visible: st.summary !== ""
            text: panel.t("app.ondevice_ai.summary_title")
            textStyle: "label"
        }
        TarnLabel {
            objectName: "ondevice-ai-summary"
            visible: st.summary !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: st.summary
        }
        TarnLabel {
            visible: st.translation !== ""
            text: panel.t("app.ondevice_ai.translation_title")
            textStyle: "label"
        }
        TarnLabel {
            objectName: "ondevice-ai-translation"
            visible: st.translation !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: st.translation
        }
        TarnLabel {
            visible: st.summary !== "" || st.translation !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: panel.t("app.ondevice_ai.notice")
            textStyle: "caption"
            color: TarnTokens.textSecondary
        }
    }
}
