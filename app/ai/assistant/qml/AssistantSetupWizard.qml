pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Ai
import Tarn.Design

// The set-up wizard over the hub: style, voice with its preview, done. Its last action applies
// the mode's template, stores the voice and turns the assistant on in one change.
Rectangle {
    id: wizard
    objectName: "assistant-setup"
    signal closed(bool customise)
    color: TarnTokens.background
    focus: true
    Keys.onEscapePressed: if (setup.step === 1) setup.back(); else wizard.closed(false)
    MouseArea { anchors.fill: parent }  // nothing under the wizard takes a click

    AssistantSetupState { id: setup }

    Item {
        id: bar
        width: parent.width; height: 56
        TarnIconButton {
            objectName: setup.step === 1 ? "assistant-setup-back" : "assistant-setup-close"
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: setup.step === 1 ? TarnIcons.chevronLeft : TarnIcons.close
            tooltip: Texts.t(setup.step === 1 ? "app.shell.back" : "app.deskassist.close")
            onClicked: if (setup.step === 1) setup.back(); else wizard.closed(false)
        }
        TarnLabel { anchors.centerIn: parent; text: Texts.t("app.assistant.setup_title"); textStyle: "headline" }
    }
    Row {
        id: progress
        y: bar.height
        x: 16
        width: parent.width - 32
        spacing: 4
        Repeater {
            model: 3
            delegate: Rectangle {
                required property int index
                width: (progress.width - 8) / 3; height: 4; radius: 2
                color: index <= setup.step ? TarnTokens.accent : TarnTokens.fillStrong
                Behavior on color { ColorAnimation { duration: TarnTheme.reduceMotion ? 0 : 320 } }
            }
        }
    }
    Flickable {
        id: flick
        y: progress.y + 20
        width: parent.width
        height: parent.height - y
        contentHeight: body.implicitHeight + 32
        clip: true
        Column {
            id: body
            x: (flick.width - width) / 2
            y: 16
            width: Math.min(640, flick.width - 32)
            spacing: 16
            // Step 0: the style.
            Column {
                visible: setup.step === 0
                width: parent.width
                spacing: 8
                TarnLabel { text: Texts.t("app.assistant.setup_style_title"); textStyle: "title"; width: parent.width; wrapMode: Text.Wrap; textFormat: Text.PlainText }
                TarnLabel { text: Texts.t("app.assistant.setup_style_hint"); color: TarnTokens.textSecondary; width: parent.width; wrapMode: Text.Wrap; textFormat: Text.PlainText }
                Item { width: 1; height: 8 }
                Repeater {
                    model: setup.modes
                    delegate: AssistantModeTile {
                        required property var modelData
                        objectName: "assistant-setup-mode-" + modelData.wire
                        width: body.width
                        wire: modelData.wire
                        selected: modelData.selected
                        allowed: modelData.allowed
                        tappable: modelData.tappable
                        onTapped: setup.pickMode(modelData.wire)
                    }
                }
            }
            // Step 1: the voice. Made anew each time the step shows, so the voices are asked again.
            Repeater {
                model: setup.step === 1 ? 1 : 0
                delegate: Column {
                    width: body.width
                    spacing: 12
                    AssistantVoicesState { id: voiceVm }
                    Component.onCompleted: voiceVm.load()
                    TarnLabel { text: Texts.t("app.assistant.setup_voice_title"); textStyle: "title"; width: parent.width; wrapMode: Text.Wrap; textFormat: Text.PlainText }
                    TarnLabel { text: Texts.t("app.assistant.setup_voice_hint"); color: TarnTokens.textSecondary; width: parent.width; wrapMode: Text.Wrap; textFormat: Text.PlainText }
                    TarnSpinner { visible: !voiceVm.loaded; width: 20; height: 20 }
                    AssistantVoiceList {
                        visible: voiceVm.loaded && voiceVm.usable
                        width: parent.width
                        voices: voiceVm
                        selected: setup.voice !== "" ? setup.voice
                                  : voiceVm.defaultVoice !== "" ? voiceVm.defaultVoice
                                  : voiceVm.firstVoice
                        onPicked: (id) => setup.pickVoice(id)
                    }
                    TarnLabel {
                        objectName: "assistant-voice-default"
                        visible: voiceVm.loaded && !voiceVm.usable
                        width: parent.width; wrapMode: Text.Wrap; textFormat: Text.PlainText
                        text: Texts.t("app.assistant.voice_default_only")
                    }
                    TarnLabel {
                        objectName: "assistant-setup-error"
                        visible: setup.error !== ""
                        width: parent.width; wrapMode: Text.Wrap; textFormat: Text.PlainText
                        color: TarnTokens.dangerText
                        text: Texts.t(setup.error)
                    }
                    TarnButton {
                        objectName: "assistant-setup-turn-on"
                        icon: TarnIcons.shieldCheck
                        label: Texts.t("app.assistant.setup_turn_on")
                        loading: setup.busy
                        enabled: !setup.busy
                        onClicked: setup.turnOn()
                    }
                }
            }
            // Step 2: done.
            Column {
                visible: setup.step === 2
                width: parent.width
                spacing: 16
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 96; height: 96; radius: 48
                    color: TarnTokens.accentSubtle
                    scale: setup.step === 2 || TarnTheme.reduceMotion ? 1.0 : 0.6
                    Behavior on scale { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 500; easing.type: Easing.OutElastic } }
                    TarnIcon { anchors.centerIn: parent; code: TarnIcons.shieldCheck; size: 44; color: TarnTokens.accent }
                }
                TarnLabel {
                    objectName: "assistant-setup-done"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Texts.t("app.assistant.setup_done_title"); textStyle: "title"; textFormat: Text.PlainText
                }
                TarnLabel {
                    width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; textFormat: Text.PlainText
                    color: TarnTokens.textSecondary
                    text: Texts.t("app.assistant.setup_done_hint", { mode: Texts.t("app.assistant.mode_" + setup.mode) })
                }
                TarnButton {
                    objectName: "assistant-setup-finish"
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: Texts.t("app.assistant.setup_finish")
                    onClicked: wizard.closed(false)
                }
                TarnButton {
                    objectName: "assistant-setup-customise"
                    anchors.horizontalCenter: parent.horizontalCenter
                    variant: "ghost"
                    label: Texts.t("app.assistant.customise")
                    onClicked: wizard.closed(true)
                }
            }
        }
    }
}
