pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Ai
import Tarn.Design
import Tarn.Shell

// Route "/assistant": the call assistant on or off, its mode, and the pause. A refused change
// is told in a toast.
SimplePage {
    id: page
    objectName: "assistant-page"
    property var route
    title: Texts.t("app.assistant.title")

    AssistantSettingsViewModel {
        id: vm
        onNotice: (key) => TarnItems.showToast(page.parent, Texts.t(key), {})
    }
    Component.onCompleted: vm.start()

    TarnSpinner {
        objectName: "assistant-loading"
        visible: vm.phase === "loading"
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.name: Texts.t("app.polish.loading")
    }
    Column {
        width: parent.width
        spacing: 12
        visible: vm.phase === "failed" || vm.phase === "none"
        TarnLabel {
            objectName: "assistant-unavailable"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: Texts.t(vm.phase === "failed" ? "app.assistant.load_failed" : "app.assistant.none")
        }
        TarnButton {
            objectName: "assistant-retry"
            visible: vm.phase === "failed"
            variant: "secondary"
            size: "small"
            label: Texts.t("app.assistant.retry")
            onClicked: vm.retry()
        }
    }
    Column {
        width: parent.width
        spacing: 16
        visible: vm.phase === "ready"
        TarnLabel {
            objectName: "assistant-look"
            width: parent.width
            textFormat: Text.PlainText
            color: TarnTokens.textSecondary
            text: Texts.t("app.assistant.look_" + vm.look)
                  + (vm.paused ? " · " + Texts.t("app.assistant.paused_until", { time: vm.pausedUntil }) : "")
                  + " · " + Texts.t("app.assistant.today", { count: vm.today })
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TarnNotice {
            objectName: "assistant-locked"
            visible: vm.locked
            width: parent.width
            message: Texts.t("app.assistant.locked")
        }
        TarnSection {
            width: parent.width
            TarnSwitchRow {
                objectName: "assistant-enabled"
                width: parent.width
                title: Texts.t("app.assistant.enabled")
                subtitle: Texts.t("app.assistant.enabled_hint")
                value: vm.enabled
                enabled: !vm.busy && (!vm.locked || !vm.enabled)
                onChanged: (on) => vm.setEnabled(on)
            }
        }
        TarnSection {
            width: parent.width
            header: Texts.t("app.assistant.modes")
            Repeater {
                model: vm.modes
                delegate: TarnListTile {
                    id: modeRow
                    required property var modelData
                    objectName: "assistant-mode-" + modelData.wire
                    width: parent ? parent.width : 0
                    title: Texts.t(modelData.key)
                    subtitle: modelData.allowed ? "" : Texts.t("app.assistant.mode_not_allowed")
                    readonly property bool current: vm.mode === modelData.wire
                    tappable: modelData.allowed && !vm.busy && !current && (!vm.locked)
                    enabled: modelData.allowed
                    trailing: current ? checkComp : null
                    onTapped: vm.setMode(modelData.wire)
                    Accessible.role: Accessible.RadioButton
                    Accessible.checkable: true
                    Accessible.checked: current
                    Accessible.name: title + (subtitle !== "" ? ", " + subtitle : "")
                    Accessible.onPressAction: if (tappable) vm.setMode(modelData.wire)
                }
            }
        }
        Component { id: checkComp; TarnIcon { code: TarnIcons.check; size: 20; color: TarnTokens.accent } }
        Flow {
            width: parent.width
            spacing: 8
            visible: vm.enabled
            TarnButton {
                objectName: "assistant-pause-one_hour"
                visible: !vm.paused
                variant: "secondary"
                label: Texts.t("app.assistant.pause_one_hour")
                enabled: !vm.busy && !vm.locked
                onClicked: vm.pause("one_hour")
            }
            TarnButton {
                objectName: "assistant-pause-until_tomorrow"
                visible: !vm.paused
                variant: "secondary"
                label: Texts.t("app.assistant.pause_until_tomorrow")
                enabled: !vm.busy && !vm.locked
                onClicked: vm.pause("until_tomorrow")
            }
            TarnButton {
                objectName: "assistant-resume"
                visible: vm.paused
                label: Texts.t("app.assistant.resume")
                enabled: !vm.busy
                onClicked: vm.resume()
            }
        }
    }
}
