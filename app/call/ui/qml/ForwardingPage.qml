pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Recents
import Tarn.Shell

// Route "/settings/forwarding": the explanation of where a call goes now, then the user's
// statuses with the form of the one picked (name, ring time-out, several calls, the mobile, and
// where each kind of call goes) and the office-hours link. Opened for another saved account
// ("?account=id") it reads and changes that account's over that account's own connection; for
// an id that names no saved account it reads nothing.
SimplePage {
    id: page
    property var route
    readonly property string otherAccount: page.route && page.route.query ? page.route.query.account || "" : ""
    objectName: "forwarding-page"
    title: Texts.t("app.panels.forwarding")
    function toast(message) {
        TarnItems.showToast(page.parent, message, {})
    }

    AccountScope {
        id: scope
        objectName: "fwd-scope"
        accountId: page.otherAccount
        target: page
    }
    ForwardingEditorViewModel {
        id: fwd
        onNotice: (key) => page.toast(Texts.t(key))
    }
    Component.onCompleted: if (!scope.unknownAccount) fwd.start()

    // Made only when the page reads an account: the panel asks the server as it starts.
    Repeater {
        model: scope.unknownAccount ? 0 : 1
        ForwardingPreviewPanel {
            width: parent ? parent.width : 0
            statusId: fwd.selectedStatusId
            hasUnsavedChanges: fwd.dirty
        }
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

    // The status being edited.
    TarnSection {
        objectName: "fwd-statuses"
        visible: fwd.ready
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
                    required property var modelData
                    objectName: "fwd-status-" + modelData.id
                    label: modelData.name
                    selected: fwd.selectedStatusId === modelData.id
                    onTapped: fwd.selectStatus(modelData.id)
                }
            }
        }
    }
    TarnFormSection {
        objectName: "fwd-form"
        visible: fwd.ready
        width: parent ? parent.width : 0
        title: Texts.t("app.fwd.ringing")
        TarnTextField {
            width: parent ? parent.width : 0
            inputKey: "fwd-name"
            label: Texts.t("app.fwd.name")
            text: fwd.name
            error: fwd.nameError !== "" ? Texts.t(fwd.nameError) : ""
            onEdited: (text) => fwd.setText("name", text)
        }
        TarnTextField {
            width: parent ? parent.width : 0
            inputKey: "fwd-ring-timeout"
            label: Texts.t("app.fwd.ring_timeout")
            help: Texts.t("app.fwd.ring_timeout_hint")
            tabularFigures: true
            text: fwd.ringTimeout
            error: fwd.ringTimeoutError !== "" ? Texts.t(fwd.ringTimeoutError) : ""
            onEdited: (text) => fwd.setText("ringTimeout", text)
        }
        TarnSwitchRow {
            objectName: "fwd-multiple"
            width: parent ? parent.width : 0
            title: Texts.t("app.fwd.accept_multiple")
            value: fwd.acceptMultipleCalls
            onChanged: (value) => fwd.setFlag("acceptMultipleCalls", value)
        }
        TarnSwitchRow {
            objectName: "fwd-ring-mobile"
            width: parent ? parent.width : 0
            title: Texts.t("app.fwd.also_ring_mobile")
            subtitle: fwd.mobileNumber
            value: fwd.alsoRingMobile
            onChanged: (value) => fwd.setFlag("alsoRingMobile", value)
        }
        TarnSwitchRow {
            objectName: "fwd-mobile-confirm"
            visible: fwd.alsoRingMobile
            width: parent ? parent.width : 0
            title: Texts.t("app.fwd.mobile_confirm")
            value: fwd.mobileConfirm
            onChanged: (value) => fwd.setFlag("mobileConfirm", value)
        }
        TarnTextField {
            visible: fwd.alsoRingMobile
            width: parent ? parent.width : 0
            inputKey: "fwd-mobile-delay"
            label: Texts.t("app.fwd.mobile_delay")
            tabularFigures: true
            text: fwd.mobileDelay
            error: fwd.mobileDelayError !== "" ? Texts.t(fwd.mobileDelayError) : ""
            onEdited: (text) => fwd.setText("mobileDelay", text)
        }
    }

    // Where each kind of call goes: a target per caller and condition.
    Repeater {
        model: ["internal", "external"]
        TarnSection {
            id: callerSection
            required property string modelData
            visible: fwd.ready
            objectName: "fwd-rules-" + modelData
            width: parent ? parent.width : 0
            header: Texts.t("app.fwd.caller." + modelData)
            Repeater {
                model: fwd.ruleKeysOf(callerSection.modelData)
                Column {
                    id: ruleRow
                    required property string modelData
                    // This rule's state, read again on each change of the form.
                    readonly property var rule: { fwd.rules; return fwd.ruleOf(ruleRow.modelData) }
                    objectName: "fwd-rule-" + modelData
                    width: parent ? parent.width : 0
                    topPadding: 12
                    bottomPadding: 12
                    spacing: 8
                    TarnLabel {
                        x: 16
                        text: Texts.t("app.fwd.when." + ruleRow.rule.condition)
                    }
                    Flow {
                        x: 16
                        width: parent.width - 32
                        spacing: 8
                        Repeater {
                            model: fwd.targetKinds
                            TarnChip {
                                required property string modelData
                                objectName: "fwd-kind-" + ruleRow.modelData + "-" + (modelData || "none")
                                dense: true
                                label: Texts.t("app.fwd.target." + (modelData || "none"))
                                selected: ruleRow.rule.kind === modelData
                                onTapped: fwd.setRuleKind(ruleRow.modelData, modelData)
                            }
                        }
                    }
                    TarnTextField {
                        x: 16
                        visible: ruleRow.rule.takesNumber
                        width: parent.width - 32
                        inputKey: "fwd-number-" + ruleRow.modelData
                        label: Texts.t("app.fwd.number")
                        tabularFigures: true
                        text: ruleRow.rule.number
                        error: ruleRow.rule.error !== "" ? Texts.t(ruleRow.rule.error) : ""
                        onEdited: (text) => fwd.setRuleNumber(ruleRow.modelData, text)
                    }
                }
            }
        }
    }
    Row {
        visible: fwd.ready
        spacing: 8
        TarnButton {
            objectName: "fwd-save"
            label: Texts.t("app.fwd.save")
            enabled: fwd.dirty && !fwd.saving
            onClicked: fwd.save()
        }
        TarnButton {
            objectName: "fwd-discard"
            variant: "ghost"
            label: Texts.t("app.fwd.discard")
            enabled: fwd.dirty && !fwd.saving
            onClicked: fwd.discard()
        }
    }

    // Which status applies while the office is open, closed, on a break or on a holiday.
    TarnSection {
        objectName: "fwdsched"
        visible: fwd.ready
        width: parent ? parent.width : 0
        header: Texts.t("app.fwdsched.title")
        TarnSwitchRow {
            objectName: "fwdsched-enabled"
            width: parent ? parent.width : 0
            title: Texts.t("app.fwdsched.enabled")
            value: fwd.officeEnabled
            onChanged: (value) => fwd.setOfficeEnabled(value)
        }
        Column {
            width: parent ? parent.width : 0
            topPadding: 12
            bottomPadding: 12
            spacing: 8
            TarnLabel { x: 16; text: Texts.t("app.fwdsched.schedule") }
            Flow {
                x: 16
                width: parent.width - 32
                spacing: 8
                Repeater {
                    model: fwd.schedules
                    TarnChip {
                        required property var modelData
                        objectName: "fwdsched-schedule-" + (modelData.id || "none")
                        dense: true
                        label: modelData.id !== "" ? modelData.name : Texts.t("app.fwdsched.none")
                        selected: fwd.scheduleId === modelData.id
                        onTapped: fwd.setSchedule(modelData.id)
                    }
                }
            }
        }
        Repeater {
            model: fwd.officeStates
            Column {
                id: officeRow
                required property string modelData
                // The choice of this office state, read again on each change.
                readonly property string chosen: { fwd.officeDirty; fwd.scheduleId; return fwd.officeStatus(officeRow.modelData) }
                width: parent ? parent.width : 0
                topPadding: 12
                bottomPadding: 12
                spacing: 8
                TarnLabel { x: 16; text: Texts.t("app.fwdsched.state." + officeRow.modelData) }
                Flow {
                    x: 16
                    width: parent.width - 32
                    spacing: 8
                    Repeater {
                        model: fwd.statusChoices
                        TarnChip {
                            required property var modelData
                            objectName: "fwdsched-" + officeRow.modelData + "-" + (modelData.id || "none")
                            dense: true
                            label: modelData.id !== "" ? modelData.name : Texts.t("app.fwdsched.none")
                            selected: officeRow.chosen === modelData.id
                            onTapped: fwd.setOfficeStatus(officeRow.modelData, modelData.id)
                        }
                    }
                }
            }
        }
        Flow {
            x: 16
            width: parent ? parent.width - 32 : 0
            topPadding: 12
            bottomPadding: 12
            spacing: 12
            TarnButton {
                objectName: "fwdsched-save"
                label: Texts.t("app.fwdsched.save")
                enabled: fwd.officeDirty && !fwd.officeSaving
                onClicked: fwd.saveOffice()
            }
            TarnButton {
                objectName: "fwdsched-remove"
                visible: fwd.officeLinked
                variant: "ghost"
                label: Texts.t("app.fwdsched.remove")
                enabled: !fwd.officeSaving
                onClicked: fwd.removeOffice()
            }
        }
    }
}
