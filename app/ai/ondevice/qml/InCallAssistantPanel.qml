pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Ai
import Tarn.Design
import Tarn.Registry

// On-device AI under a call's captions: the summary of the captions so far and the in-call
// assistant's notes. Takes no space while the device cannot summarise (this desktop build).
Item {
    id: panel
    objectName: "call-assistant-panel"
    property string callId: ""
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, panel.rev, args === undefined ? {} : args) }
    implicitHeight: st.offered ? column.implicitHeight : 0
    height: implicitHeight
    visible: st.offered
    Accessible.role: Accessible.Grouping
    Accessible.name: panel.t("app.ondevice_ai.assistant")
    InCallAssistantPanelState {
        id: st
        callId: panel.callId
        youLabel: panel.t("app.captions.you")
        themLabel: panel.t("app.captions.them")
        onToast: (key) => TarnItems.showToast(panel, panel.t(key), {})
        onResult: (text, titleKey) => resultDialog.show(text, titleKey)
    }
    Component.onCompleted: st.start()
    OnDeviceAiResultDialog { id: resultDialog }
    Column {
        id: column
        width: parent.width
        spacing: 4
        Row {
            spacing: 8
            TarnButton {
                objectName: "call-assistant-summarise"
                variant: "secondary"; size: "small"
                label: panel.t("app.ondevice_ai.summarise")
                enabled: !st.summarising
                loading: st.summarising
                Accessible.name: label
                onClicked: st.summarise()
            }
            TarnButton {
                objectName: st.on ? "call-assistant-off" : "call-assistant-on"
                variant: st.on ? "ghost" : "secondary"; size: "small"
                label: panel.t(st.on ? "app.ondevice_ai.assistant_off" : "app.ondevice_ai.assistant_on")
                Accessible.name: label
                onClicked: st.toggle()
            }
        }
        TarnLabel {
            objectName: "call-assistant-busy"
            visible: st.on && st.busy
            text: panel.t("app.ondevice_ai.working")
            textStyle: "caption"
            color: TarnTokens.textSecondary
        }
        Repeater {
            model: st.on ? st.notes : []
            delegate: TarnLabel {
                required property int index
                required property string modelData
                objectName: "call-assistant-note-" + index
                width: column.width
                wrapMode: Text.Wrap
                text: "\u2022 " + modelData
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData
            }
        }
        TarnLabel {
            objectName: "call-assistant-error"
            visible: st.on && st.errorKey !== ""
            width: column.width
            wrapMode: Text.Wrap
            text: st.errorKey !== "" ? panel.t(st.errorKey) : ""
            textStyle: "caption"
            color: TarnTokens.textSecondary
        }
    }
}
