pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Core
import Tarn.Design
import Tarn.Recents
import Tarn.Registry

// Route "/settings/forwarding": the explanation of where a call goes now, then the user's
// statuses with the form of the one picked (name, ring time-out, several calls, the mobile, and
// where each kind of call goes) and the way to the office-hours link. Opened for another saved account
// ("?account=id") it reads and changes that account's over that account's own connection; for
// an id that names no saved account it reads nothing.
SimplePage {
    id: page
    property var route
    readonly property string otherAccount: page.route && page.route.query ? page.route.query.account || "" : ""
    objectName: "forwarding-page"
    title: Texts.t("app.panels.forwarding")
    // Which status applies while the office is open, closed, on a break or on a holiday: a page
    // of its own, over the same account.
    actions: [
        TarnIconButton {
            objectName: "fwd-open-schedule"
            visible: !fwd.signInNeeded
            icon: TarnIcons.clock
            tooltip: Texts.t("app.fwdsched.title")
            Accessible.name: tooltip
            onClicked: ShellServices.pushFrom(page, "/settings/forwarding/office-hours"
                                         + (page.otherAccount !== "" ? "?account=" + encodeURIComponent(page.otherAccount) : ""))
        }
    ]
    function toast(message) {
        TarnItems.showToast(page.parent, message, {})
    }

    AccountScope {
        id: scope
        objectName: "fwd-scope"
        accountId: page.otherAccount
        target: page
    }
    ForwardingEditorScreenState {
        id: fwd
        onNotice: (key) => page.toast(Texts.t(key))
        onAskForwardNumber: numberDialog.ask()
    }
    Component.onCompleted: if (!scope.unknownAccount) fwd.start()

    // Made only when the page reads an account: the panel asks the server as it starts.
    Repeater {
        model: scope.unknownAccount ? 0 : 1
        ForwardingPreviewPanel {
            width: parent ? parent.width : 0
            statusId: fwd.selectedStatusId
            hasUnsavedChanges: fwd.form.dirty
        }
    }

    TarnLabel {
        objectName: "fwd-sign-in-needed"
        visible: fwd.signInNeeded
        x: 16
        width: parent ? parent.width - 32 : 0
        maximumLineCount: 4
        text: Texts.t("app.panels.sign_in_needed")
    }
    TarnSpinner {
        objectName: "fwd-loading"
        visible: !scope.unknownAccount && fwd.loading
        x: 16
        size: 20
    }
    TarnErrorPanel {
        objectName: "fwd-load-failed"
        visible: fwd.loadFailed
        width: parent ? parent.width : 0
        height: 200
        message: Texts.t("app.panels.load_failed")
        canRetry: true
        retryLabel: Texts.t("app.hub.retry")
        onRetry: fwd.retry()
    }

    TarnEmptyState {
        objectName: "fwd-empty"
        visible: fwd.empty
        width: parent ? parent.width : 0
        title: Texts.t("app.fwd.empty")
    }

    Component {
        id: checkMark
        TarnIcon { code: TarnIcons.check }
    }

    // Changes that are saved at once.
    TarnSection {
        objectName: "fwd-presets"
        visible: fwd.ready && !fwd.empty
        width: parent ? parent.width : 0
        header: Texts.t("app.fwd.preset_title")
        Repeater {
            model: [
                { key: "mobile", shown: true, on: fwd.presets.mobileOn, subtitle: "" },
                { key: "voicemail", shown: fwd.presets.offersVoicemail, on: fwd.presets.voicemailOn, subtitle: "" },
                { key: "forward", shown: fwd.presets.offersExternal, on: fwd.presets.forwardOn,
                  subtitle: fwd.presets.forwardOn ? fwd.presets.forwardNumber : "" }
            ]
            TarnListTile {
                required property var modelData
                objectName: "fwd-preset-" + modelData.key
                visible: modelData.shown
                width: parent ? parent.width : 0
                tappable: !fwd.saving
                enabled: !fwd.saving
                title: Texts.t("app.fwd.preset_" + modelData.key)
                subtitle: modelData.subtitle
                Accessible.checkable: true
                Accessible.checked: modelData.on
                trailing: modelData.on ? checkMark : null
                onTapped: {
                    if (modelData.key === "mobile") fwd.presets.toggleMobile()
                    else if (modelData.key === "voicemail") fwd.presets.toggleVoicemail()
                    else fwd.presets.toggleForward()
                }
            }
        }
    }
    TarnNotice {
        objectName: "fwd-message"
        visible: fwd.message !== ""
        width: parent ? parent.width : 0
        tone: fwd.messageTone
        message: Texts.t(fwd.message)
    }

    // The status being edited.
    TarnSection {
        objectName: "fwd-statuses"
        visible: fwd.ready && !fwd.empty
        width: parent ? parent.width : 0
        header: Texts.t("app.fwd.status")
        Flow {
            x: 16
            width: parent ? parent.width - 32 : 0
            topPadding: 12
            bottomPadding: 12
            spacing: 8
            Repeater {
                model: fwd.statuses
                TarnChip {
                    required property string choiceId
                    required property string choiceName
                    objectName: "fwd-status-" + choiceId
                    label: choiceId === fwd.currentStatusId
                           ? choiceName + " (" + Texts.t("app.fwd.current") + ")" : choiceName
                    selected: fwd.selectedStatusId === choiceId
                    enabled: !fwd.saving
                    onTapped: fwd.selectStatus(choiceId)
                }
            }
        }
        TarnButton {
            objectName: "fwd-make-current"
            x: 16
            visible: fwd.selectedStatusId !== "" && fwd.selectedStatusId !== fwd.currentStatusId
            variant: "secondary"
            size: "small"
            label: Texts.t("app.fwd.make_current")
            enabled: !fwd.saving
            onClicked: fwd.makeCurrent()
        }
    }

    // The mobile number the mobile target and preset ring.
    TarnFormSection {
        objectName: "fwd-mobile-section"
        visible: fwd.ready && !fwd.empty
        width: parent ? parent.width : 0
        title: Texts.t("app.fwd.mobile_edit")
        TarnLabel {
            objectName: "fwd-mobile"
            visible: fwd.presets.offersMobile
            width: parent ? parent.width : 0
            color: TarnTokens.textSecondary
            text: Texts.t("app.fwd.mobile_number",
                          { number: fwd.presets.mobileOnFile !== "" ? fwd.presets.mobileOnFile : Texts.t("app.fwd.mobile_missing") })
        }
        TarnTextField {
            width: parent ? parent.width : 0
            inputKey: "fwd-mobile-number"
            label: Texts.t("app.fwd.mobile_edit")
            tabularFigures: true
            text: fwd.presets.mobileNumber
            error: fwd.presets.mobileInvalid ? Texts.t("app.fwd.err.external") : ""
            onEdited: (text) => fwd.presets.setMobileNumber(text)
        }
        TarnButton {
            objectName: "fwd-mobile-save"
            variant: "secondary"
            size: "small"
            label: Texts.t("app.fwd.mobile_save")
            enabled: !fwd.saving
            onClicked: fwd.presets.saveMobileNumber()
        }
    }

    // Another status for a while.
    TarnSection {
        objectName: "fwd-temp"
        visible: fwd.ready && !fwd.empty
        width: parent ? parent.width : 0
        header: Texts.t("app.fwd.temp_title")
        Column {
            x: 16
            width: parent ? parent.width - 32 : 0
            topPadding: 12
            bottomPadding: 12
            spacing: 8
            TarnLabel {
                objectName: "fwd-temp-active"
                visible: fwd.temporary.active
                width: parent.width
                text: Texts.t("app.fwd.temp_active", { name: fwd.temporary.statusName, time: fwd.temporary.until })
            }
            TarnButton {
                objectName: "fwd-temp-end"
                visible: fwd.temporary.active
                variant: "secondary"
                size: "small"
                label: Texts.t("app.fwd.temp_end")
                enabled: !fwd.saving
                onClicked: fwd.temporary.end()
            }
            TarnLabel { visible: !fwd.temporary.active; text: Texts.t("app.fwd.temp_status") }
            Flow {
                objectName: "fwd-temp-status"
                visible: !fwd.temporary.active
                width: parent.width
                spacing: 8
                Repeater {
                    model: fwd.statuses
                    TarnChip {
                        required property string choiceId
                        required property string choiceName
                        objectName: "fwd-temp-status-" + choiceId
                        dense: true
                        label: choiceName
                        selected: fwd.temporary.statusId === choiceId
                        enabled: !fwd.saving
                        onTapped: fwd.temporary.setStatus(choiceId)
                    }
                }
            }
            TarnLabel { visible: !fwd.temporary.active; text: Texts.t("app.fwd.temp_duration") }
            Flow {
                objectName: "fwd-temp-duration"
                visible: !fwd.temporary.active
                width: parent.width
                spacing: 8
                Repeater {
                    model: fwd.temporary.durations
                    TarnChip {
                        required property var modelData
                        objectName: "fwd-temp-duration-" + modelData.minutes
                        dense: true
                        label: modelData.hours > 0 ? Texts.t("app.fwd.dur_hours", { n: modelData.hours })
                                                   : Texts.t("app.fwd.dur_minutes", { n: modelData.minutes })
                        selected: fwd.temporary.minutes === modelData.minutes
                        enabled: !fwd.saving
                        onTapped: fwd.temporary.setMinutes(modelData.minutes)
                    }
                }
            }
            TarnButton {
                objectName: "fwd-temp-start"
                visible: !fwd.temporary.active
                variant: "secondary"
                size: "small"
                label: Texts.t("app.fwd.temp_start")
                enabled: !fwd.saving
                onClicked: fwd.temporary.start()
            }
        }
    }
    TarnFormSection {
        objectName: "fwd-form"
        visible: fwd.ready && !fwd.empty
        width: parent ? parent.width : 0
        title: Texts.t("app.fwd.ringing")
        TarnTextField {
            width: parent ? parent.width : 0
            inputKey: "fwd-name"
            label: Texts.t("app.fwd.name")
            text: fwd.form.name
            error: fwd.form.nameError !== "" ? Texts.t(fwd.form.nameError) : ""
            onEdited: (text) => fwd.form.setText("name", text)
        }
        TarnTextField {
            width: parent ? parent.width : 0
            inputKey: "fwd-ring-timeout"
            label: Texts.t("app.fwd.ring_timeout")
            help: Texts.t("app.fwd.ring_timeout_hint")
            tabularFigures: true
            text: fwd.form.ringTimeout
            error: fwd.form.ringTimeoutError !== "" ? Texts.t(fwd.form.ringTimeoutError) : ""
            onEdited: (text) => fwd.form.setText("ringTimeout", text)
        }
        TarnSwitchRow {
            objectName: "fwd-multiple"
            width: parent ? parent.width : 0
            title: Texts.t("app.fwd.accept_multiple")
            value: fwd.form.acceptMultipleCalls
            onChanged: (value) => fwd.form.setFlag("acceptMultipleCalls", value)
        }
        TarnSwitchRow {
            objectName: "fwd-ring-mobile"
            width: parent ? parent.width : 0
            title: Texts.t("app.fwd.also_ring_mobile")
            subtitle: fwd.presets.mobileOnFile
            value: fwd.form.alsoRingMobile
            onChanged: (value) => fwd.form.setFlag("alsoRingMobile", value)
        }
        TarnSwitchRow {
            objectName: "fwd-mobile-confirm"
            visible: fwd.form.alsoRingMobile
            width: parent ? parent.width : 0
            title: Texts.t("app.fwd.mobile_confirm")
            value: fwd.form.mobileConfirm
            onChanged: (value) => fwd.form.setFlag("mobileConfirm", value)
        }
        TarnTextField {
            visible: fwd.form.alsoRingMobile
            width: parent ? parent.width : 0
            inputKey: "fwd-mobile-delay"
            label: Texts.t("app.fwd.mobile_delay")
            tabularFigures: true
            text: fwd.form.mobileDelay
            error: fwd.form.mobileDelayError !== "" ? Texts.t(fwd.form.mobileDelayError) : ""
            onEdited: (text) => fwd.form.setText("mobileDelay", text)
        }
        TarnLabel { text: Texts.t("app.fwd.greeting") }
        Flow {
            objectName: "fwd-greeting"
            width: parent ? parent.width : 0
            spacing: 8
            Repeater {
                model: fwd.form.greetings
                TarnChip {
                    required property string modelData
                    objectName: "fwd-greeting-" + (modelData || "auto")
                    dense: true
                    label: Texts.t("app.fwd.greeting_" + (modelData || "auto"))
                    selected: fwd.form.voicemailGreeting === modelData
                    enabled: !fwd.saving
                    onTapped: fwd.form.setGreeting(modelData)
                }
            }
        }
    }

    // Where each kind of call goes: a target per caller and condition.
    Repeater {
        model: ["internal", "external"]
        TarnSection {
            id: callerSection
            required property string modelData
            visible: fwd.ready && !fwd.empty
            objectName: "fwd-rules-" + modelData
            width: parent ? parent.width : 0
            header: Texts.t("app.fwd.caller." + modelData)
            Repeater {
                model: callerSection.modelData === "internal" ? fwd.form.internalRules : fwd.form.externalRules
                Column {
                    id: ruleRow
                    required property string ruleKey
                    required property string condition
                    required property string kind
                    required property bool takesNumber
                    required property string number
                    required property string error
                    objectName: "fwd-rule-" + ruleKey
                    width: parent ? parent.width : 0
                    topPadding: 12
                    bottomPadding: 12
                    spacing: 8
                    TarnLabel {
                        x: 16
                        text: Texts.t("app.fwd.when." + ruleRow.condition)
                    }
                    Flow {
                        x: 16
                        width: parent.width - 32
                        spacing: 8
                        Repeater {
                            model: fwd.form.targetKinds
                            TarnChip {
                                required property string modelData
                                objectName: "fwd-kind-" + ruleRow.ruleKey + "-" + (modelData || "none")
                                dense: true
                                label: Texts.t("app.fwd.target." + (modelData || "none"))
                                selected: ruleRow.kind === modelData
                                onTapped: fwd.form.setRuleKind(ruleRow.ruleKey, modelData)
                            }
                        }
                    }
                    TarnTextField {
                        x: 16
                        visible: ruleRow.takesNumber
                        width: parent.width - 32
                        inputKey: "fwd-number-" + ruleRow.ruleKey
                        label: Texts.t("app.fwd.number")
                        tabularFigures: true
                        text: ruleRow.number
                        error: ruleRow.error !== "" ? Texts.t(ruleRow.error) : ""
                        onEdited: (text) => fwd.form.setRuleNumber(ruleRow.ruleKey, text)
                    }
                }
            }
        }
    }
    Row {
        visible: fwd.ready && !fwd.empty
        spacing: 8
        TarnButton {
            objectName: "fwd-save"
            label: Texts.t("app.fwd.save")
            enabled: fwd.form.dirty && !fwd.saving
            onClicked: fwd.form.save()
        }
        TarnButton {
            objectName: "fwd-discard"
            variant: "ghost"
            label: Texts.t("app.fwd.discard")
            enabled: fwd.form.dirty && !fwd.saving
            onClicked: fwd.form.discard()
        }
    }

    // The number the forward preset sends every call to.
    B.Popup {
        id: numberDialog
        property string typed: ""
        property Item fieldInput: null
        function ask() {
            typed = ""
            open()
        }
        function accept() {
            if (!fwd.presets.isExternalNumber(typed)) return
            close()
            fwd.presets.forwardTo(typed)
        }
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        onOpened: if (numberDialog.fieldInput) numberDialog.fieldInput.forceActiveFocus()
        contentItem: TarnDialog {
            objectName: "fwd-preset-dialog"
            title: Texts.t("app.fwd.preset_forward_title")
            content: Component {
                TarnTextField {
                    id: numberField
                    width: 320
                    inputKey: "fwd-preset-number"
                    label: Texts.t("app.fwd.number")
                    tabularFigures: true
                    text: numberDialog.typed
                    error: numberDialog.typed !== "" && !fwd.presets.isExternalNumber(numberDialog.typed)
                           ? Texts.t("app.fwd.err.external") : ""
                    onEdited: (text) => numberDialog.typed = text
                    onSubmitted: numberDialog.accept()
                    Component.onCompleted: numberDialog.fieldInput = numberField.input
                }
            }
            actions: [
                TarnButton {
                    objectName: "fwd-preset-number-cancel"
                    variant: "ghost"
                    size: "small"
                    label: Texts.t("app.fwd.cancel")
                    onClicked: numberDialog.close()
                },
                TarnButton {
                    objectName: "fwd-preset-number-ok"
                    size: "small"
                    label: Texts.t("app.fwd.save")
                    enabled: fwd.presets.isExternalNumber(numberDialog.typed)
                    onClicked: numberDialog.accept()
                }
            ]
        }
    }
}
