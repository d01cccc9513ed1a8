pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Auth
import Tarn.Design
import Tarn.Platform

// Route "/readiness": why this computer might not ring. The phone line's card while the line
// has a problem (with its last error, server, transport and last attempt, and the retry), the
// line's status otherwise, and what a computer needs to ring.
SimplePage {
    id: page
    objectName: "readiness-page"
    property var route
    title: Texts.t("app.readiness.title")

    ScreenStateHost { id: host; screen: "ReadinessScreen" }
    readonly property var s: host.state

    TarnCard {
        objectName: "readiness-line-card"
        visible: page.s !== null && page.s.lineShown
        width: parent.width
        Column {
            width: parent.width
            spacing: 8
            TarnLabel {
                objectName: "readiness-line-problem"
                width: parent.width
                text: page.s ? Texts.t(page.s.headlineKey) : ""
                textStyle: "title"
                color: TarnTokens.dangerText
                wrapMode: Text.Wrap
                maximumLineCount: 4
            }
            TarnLabel {
                objectName: "readiness-device-limit"
                visible: page.s !== null && page.s.deviceLimit
                width: parent.width
                text: Texts.t("app.phone.setup_error.device_limit")
                wrapMode: Text.Wrap
                maximumLineCount: 4
            }
            Repeater {
                model: page.s && !page.s.deviceLimit ? [
                    {key: "last-error", label: "app.phone.line_problem.last_error", value: page.s.lastError},
                    {key: "server", label: "app.phone.line_problem.server", value: page.s.server},
                    {key: "transport", label: "app.phone.line_problem.transport", value: "WSS"},
                    {key: "last-attempt", label: "app.phone.line_problem.last_attempt", value: page.s.lastAttempt}
                ] : []
                delegate: TarnLabel {
                    required property var modelData
                    objectName: "readiness-line-" + modelData.key
                    width: parent ? parent.width : 0
                    text: Texts.t(modelData.label) + ": " + modelData.value
                    textFormat: Text.PlainText
                    color: TarnTokens.textSecondary
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                }
            }
            Flow {
                width: parent.width
                spacing: 8
                TarnButton {
                    objectName: "phone-remove-devices"
                    visible: page.s !== null && page.s.deviceLimit
                    label: Texts.t("app.devices.remove_old")
                    loading: page.s !== null && page.s.deviceDialogLoading
                    onClicked: page.s.removeOldDevices()
                }
                TarnButton {
                    objectName: "readiness-line-retry"
                    variant: "secondary"
                    label: Texts.t("app.phone.line_problem.retry")
                    onClicked: page.s.retryLine()
                }
                TarnButton {
                    objectName: "phone-reenrol"
                    visible: page.s !== null && page.s.canReenrol
                    variant: "secondary"
                    label: Texts.t("app.phone.line_problem.reenrol")
                    onClicked: AuthServices.accountActions.leaveDeviceOnly()
                }
            }
        }
    }

    // Only until the report comes: then its phone line row says the same, beside the other checks.
    TarnListTile {
        objectName: "readiness-line-status"
        visible: page.s !== null && !page.s.lineShown && !page.s.hasReport
        width: parent.width
        title: page.s ? Texts.t(page.s.statusKey) : ""
    }

    // Over the whole page while open.
    DeviceLimitDialog {
        parent: page
        anchors.fill: parent
        z: 10
        model: page.s ? page.s.deviceDialog : null
    }

    // The summary and the checks; "checking" until the first report.
    TarnLabel {
        objectName: "readiness-checking"
        visible: page.s !== null && !page.s.hasReport
        width: parent.width
        text: Texts.t("app.readiness.checking")
        color: TarnTokens.textSecondary
    }

    TarnCard {
        objectName: "readiness-summary"
        visible: page.s !== null && page.s.hasReport
        width: parent.width
        Row {
            width: parent.width
            spacing: 12
            TarnIcon {
                code: page.s && page.s.summaryTone === "success" ? TarnIcons.success
                    : page.s && page.s.summaryTone === "warning" ? TarnIcons.warning : TarnIcons.error
                color: page.s && page.s.summaryTone === "success" ? TarnTokens.successText
                    : page.s && page.s.summaryTone === "warning" ? TarnTokens.warningText : TarnTokens.dangerText
                size: 24
            }
            Column {
                width: parent.width - 36
                spacing: 4
                TarnLabel {
                    objectName: "readiness-summary-title"
                    width: parent.width
                    text: page.s ? Texts.t(page.s.summaryTitleKey, {count: page.s.summaryCount}) : ""
                    textStyle: "title"
                    wrapMode: Text.Wrap
                    Accessible.name: text
                }
                TarnLabel {
                    objectName: "readiness-summary-hint"
                    visible: page.s !== null && page.s.summaryHintKey !== ""
                    width: parent.width
                    text: page.s && page.s.summaryHintKey !== "" ? Texts.t(page.s.summaryHintKey) : ""
                    color: TarnTokens.textSecondary
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    component CheckRow: TarnCard {
        id: row
        required property var modelData
        objectName: "check-" + modelData.check
        width: parent ? parent.width : 0
        Accessible.role: Accessible.Grouping
        Accessible.name: Texts.t(modelData.titleKey) + ", " + Texts.t("app.readiness.status." + modelData.status)
        Column {
            width: parent.width
            spacing: 6
            Row {
                width: parent.width
                spacing: 10
                TarnIcon {
                    code: row.modelData.status === "ok" ? TarnIcons.success
                        : row.modelData.status === "warning" ? TarnIcons.warning
                        : row.modelData.status === "fail" ? TarnIcons.error : TarnIcons.information
                    color: row.modelData.status === "ok" ? TarnTokens.successText
                        : row.modelData.status === "warning" ? TarnTokens.warningText
                        : row.modelData.status === "fail" ? TarnTokens.dangerText : TarnTokens.textSecondary
                    size: 20
                    Accessible.name: Texts.t("app.readiness.status." + row.modelData.status)
                }
                TarnLabel {
                    width: parent.width - 30
                    text: Texts.t(row.modelData.titleKey)
                    textStyle: "bodyLarge"
                    wrapMode: Text.Wrap
                }
            }
            TarnLabel {
                objectName: "check-" + row.modelData.check + "-detail"
                visible: row.modelData.detailKey !== ""
                width: parent.width
                text: row.modelData.detailKey !== "" ? Texts.t(row.modelData.detailKey) : ""
                color: TarnTokens.textSecondary
                wrapMode: Text.Wrap
            }
            Repeater {
                model: row.modelData.issues
                delegate: Flow {
                    id: issueRow
                    required property var modelData
                    width: row.width - 32
                    spacing: 8
                    TarnLabel {
                        objectName: "issue-" + issueRow.modelData.issue
                        width: Math.min(implicitWidth, issueRow.width)
                        text: Texts.t(issueRow.modelData.textKey)
                        wrapMode: Text.Wrap
                    }
                    TarnButton {
                        objectName: "fix-" + issueRow.modelData.issue
                        visible: issueRow.modelData.fix !== ""
                        variant: "secondary"
                        size: "small"
                        label: issueRow.modelData.fixKey !== "" ? Texts.t(issueRow.modelData.fixKey) : ""
                        enabled: page.s !== null && !page.s.checking
                        onClicked: {
                            if (issueRow.modelData.fix === "signIn")
                                AuthServices.accountActions.leaveDeviceOnly()
                            else
                                page.s.fix(issueRow.modelData.fix)
                        }
                    }
                }
            }
        }
    }

    Repeater {
        model: page.s ? page.s.openChecks : []
        delegate: CheckRow {}
    }

    TarnListTile {
        id: passedToggle
        objectName: "readiness-passed-toggle"
        property bool expanded: false
        visible: page.s !== null && page.s.passedChecks.length > 0
        width: parent.width
        tappable: true
        title: page.s ? Texts.t("app.readiness.passed", {count: page.s.passedChecks.length}) : ""
        leading: Component { TarnIcon { code: TarnIcons.success; color: TarnTokens.successText; size: 20 } }
        trailing: Component {
            TarnIcon { code: passedToggle.expanded ? TarnIcons.chevronDown : TarnIcons.chevronRight; size: 20 }
        }
        Accessible.name: title
        onTapped: expanded = !expanded
    }

    Repeater {
        model: page.s && passedToggle.expanded ? page.s.passedChecks : []
        delegate: CheckRow {}
    }

    TarnLabel {
        objectName: "readiness-desktop-note"
        width: parent.width
        text: Texts.t("app.readiness.desktop.note")
        color: TarnTokens.textSecondary
        wrapMode: Text.Wrap
        maximumLineCount: 4
    }

    TarnButton {
        objectName: "readiness-refresh"
        variant: "secondary"
        label: page.s && page.s.checking ? Texts.t("app.readiness.checking") : Texts.t("app.readiness.refresh")
        enabled: page.s !== null && !page.s.checking
        loading: page.s !== null && page.s.checking
        onClicked: page.s.recheck()
    }

    TarnLabel {
        objectName: "readiness-checked-at"
        visible: page.s !== null && page.s.checkedAt !== ""
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: page.s && page.s.checkedAt !== "" ? Texts.t("app.readiness.checked_at", {time: page.s.checkedAt}) : ""
        textStyle: "caption"
        color: TarnTokens.textSecondary
    }
}
