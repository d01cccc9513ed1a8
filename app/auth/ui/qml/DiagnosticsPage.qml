pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// Route "/onboarding/diagnostics": the connection check, one row per step as it is reported,
// the line that sums it up, and the actions to run it again and to copy the report. Reachable
// before and after sign-in. The check starts after the first frame.
SimplePage {
    id: page
    objectName: "diagnostics-page"
    property var route
    readonly property var diag: ShellServices.newDiagnostics()
    property bool copiedShown: false
    title: Texts.t("app.diagnostics.title")

    Component.onCompleted: afterFirstFrame.restart()
    Timer {
        id: afterFirstFrame
        interval: 0
        onTriggered: { page.diag.run(); rerun.forceActiveFocus() }
    }
    Component.onDestruction: page.diag.destroy()
    Connections {
        target: page.diag
        function onCopied() { page.copiedShown = true }
    }

    TarnLabel {
        objectName: "diagnostics-summary"
        width: parent.width
        text: Texts.t(page.diag.summaryKey)
        color: page.diag.summaryError ? TarnTokens.danger : TarnTokens.textSecondary
        wrapMode: Text.Wrap
    }
    TarnSection {
        width: parent.width
        Repeater {
            model: page.diag.rows
            delegate: TarnListTile {
                id: row
                required property string rowKey
                required property string stepKey
                required property string status
                required property string statusKey
                required property string messageKey
                required property string tone
                objectName: row.rowKey
                width: parent ? parent.width : 0
                title: Texts.t(row.stepKey)
                subtitle: row.messageKey !== "" ? Texts.t(row.messageKey) : ""
                trailing: Component {
                    TarnStatusPill { text: Texts.t(row.statusKey); tone: row.tone }
                }
            }
        }
    }
    Row {
        spacing: 12
        TarnButton {
            id: rerun
            objectName: "diagnostics-rerun"
            label: Texts.t("app.diagnostics.rerun")
            enabled: !page.diag.running
            onClicked: { page.copiedShown = false; page.diag.run() }
        }
        TarnButton {
            objectName: "diagnostics-copy"
            variant: "secondary"
            label: Texts.t("app.diagnostics.copy")
            enabled: !page.diag.running
            onClicked: page.diag.copy()
        }
    }
    TarnNotice {
        objectName: "diagnostics-copied"
        visible: page.copiedShown
        width: parent.width
        tone: "success"
        message: Texts.t("app.diagnostics.copied")
    }
}
