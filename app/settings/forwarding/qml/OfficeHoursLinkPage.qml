pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Core
import Tarn.Design
import Tarn.Recents

// Route "/settings/forwarding/office-hours", opened from the forwarding page: which status the
// server puts in force while the office is open, closed, on a break or on a holiday. Opened for
// another saved account ("?account=id") it reads and changes that account's link.
SimplePage {
    id: page
    property var route
    readonly property string otherAccount: page.route && page.route.query ? page.route.query.account || "" : ""
    objectName: "office-hours-page"
    title: Texts.t("app.fwdsched.title")

    AccountScope {
        id: scope
        accountId: page.otherAccount
        target: page
    }
    ForwardingEditorScreenState {
        id: fwd
        withOfficeLink: true
    }
    Component.onCompleted: if (!scope.unknownAccount) fwd.start()

    TarnLabel {
        objectName: "sched-sign-in-needed"
        visible: fwd.signInNeeded
        x: 16
        width: parent ? parent.width - 32 : 0
        maximumLineCount: 4
        text: Texts.t("app.panels.sign_in_needed")
    }
    TarnSpinner {
        objectName: "sched-loading"
        visible: !scope.unknownAccount && fwd.loading
        x: 16
        size: 20
    }
    TarnErrorPanel {
        objectName: "sched-load-failed"
        visible: fwd.loadFailed
        width: parent ? parent.width : 0
        height: 200
        message: Texts.t("app.panels.load_failed")
        canRetry: true
        retryLabel: Texts.t("app.hub.retry")
        onRetry: fwd.retry()
    }

    TarnLabel {
        objectName: "sched-intro"
        visible: fwd.ready
        x: 16
        width: parent ? parent.width - 32 : 0
        maximumLineCount: 6
        text: Texts.t("app.fwdsched.intro")
    }
    TarnLabel {
        objectName: "sched-none"
        visible: fwd.ready && !fwd.office.linked
        x: 16
        width: parent ? parent.width - 32 : 0
        maximumLineCount: 4
        color: TarnTokens.textSecondary
        text: Texts.t("app.fwdsched.none")
    }

    TarnSection {
        objectName: "sched"
        visible: fwd.ready
        width: parent ? parent.width : 0
        TarnSwitchRow {
            objectName: "sched-enabled"
            width: parent ? parent.width : 0
            enabled: !fwd.office.saving
            title: Texts.t("app.fwdsched.enabled")
            value: fwd.office.enabled
            onChanged: (value) => fwd.office.setEnabled(value)
        }
        // The schedule, none first (the server's automatic choice), then one field per office state.
        Column {
            width: parent ? parent.width : 0
            topPadding: 12
            bottomPadding: 12
            spacing: 8
            TarnLabel { x: 16; text: Texts.t("app.fwdsched.office") }
            Flow {
                x: 16
                width: parent.width - 32
                spacing: 8
                Repeater {
                    model: fwd.office.schedules
                    TarnChip {
                        required property string choiceId
                        required property string choiceName
                        objectName: "sched-office-" + (choiceId || "none")
                        dense: true
                        enabled: !fwd.office.saving
                        label: choiceId !== "" ? choiceName : Texts.t("app.fwdsched.office_auto")
                        selected: fwd.office.scheduleId === choiceId
                        Accessible.name: Texts.t("app.fwdsched.office") + ": " + label
                        onTapped: fwd.office.setSchedule(choiceId)
                    }
                }
            }
        }
        Repeater {
            model: fwd.office.officeStates
            Column {
                id: officeRow
                required property string modelData
                // The choice of this office state, read again on each change.
                readonly property string chosen: { fwd.office.dirty; fwd.office.scheduleId; return fwd.office.officeStatus(officeRow.modelData) }
                readonly property string heading: Texts.t("app.fwdsched." + officeRow.modelData)
                width: parent ? parent.width : 0
                topPadding: 12
                bottomPadding: 12
                spacing: 8
                TarnLabel { x: 16; text: officeRow.heading }
                Flow {
                    x: 16
                    width: parent.width - 32
                    spacing: 8
                    Repeater {
                        model: fwd.office.statusChoices
                        TarnChip {
                            required property string choiceId
                            required property string choiceName
                            objectName: "sched-" + officeRow.modelData + "-" + (choiceId || "none")
                            dense: true
                            enabled: !fwd.office.saving
                            label: choiceId !== "" ? choiceName : Texts.t("app.fwdsched.keep")
                            selected: officeRow.chosen === choiceId
                            Accessible.name: officeRow.heading + ": " + label
                            onTapped: fwd.office.setOfficeStatus(officeRow.modelData, choiceId)
                        }
                    }
                }
            }
        }
    }
    TarnNotice {
        objectName: "sched-message"
        visible: fwd.ready && fwd.office.message !== ""
        width: parent ? parent.width : 0
        tone: fwd.office.messageOk ? "success" : "danger"
        message: Texts.t(fwd.office.message)
    }
    Flow {
        visible: fwd.ready
        x: 16
        width: parent ? parent.width - 32 : 0
        spacing: 12
        TarnButton {
            objectName: "sched-save"
            label: Texts.t("app.panels.save")
            loading: fwd.office.saving
            enabled: !fwd.office.saving
            onClicked: fwd.office.save()
        }
        TarnButton {
            objectName: "sched-remove"
            visible: fwd.office.linked
            variant: "secondary"
            label: Texts.t("app.fwdsched.remove")
            enabled: !fwd.office.saving
            onClicked: fwd.office.remove()
        }
    }
}
