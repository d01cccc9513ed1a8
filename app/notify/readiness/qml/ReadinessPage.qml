pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Platform
import Tarn.Shell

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
                    onClicked: Shell.accountActions.leaveDeviceOnly()
                }
            }
        }
    }

    TarnListTile {
        objectName: "readiness-line-status"
        visible: page.s !== null && !page.s.lineShown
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

    TarnLabel {
        objectName: "readiness-desktop-note"
        width: parent.width
        text: Texts.t("app.readiness.desktop.note")
        color: TarnTokens.textSecondary
        wrapMode: Text.Wrap
        maximumLineCount: 4
    }
}
