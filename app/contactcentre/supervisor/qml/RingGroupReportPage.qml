pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Tarn.Contactcentre
import Tarn.Design
import Tarn.Registry

// Route "/supervisor/ring-groups": the ring-group report for a period (1, 7, 30, 90 days or a
// picked range), its export through "Save as", and a group's members on the members view.
Item {
    id: page
    objectName: "ring-group-report"
    property var route
    property bool showingMembers: false

    RingGroupReportState {
        id: st
        objectName: "ring-group-report-state"
        onPickRange: (first, last) => picker.ask(first, last, st.pickerMin, st.pickerMax)
        onExportReady: (file) => saveAs.ask(file)
    }
    Component.onCompleted: st.start()

    function leave() {
        if (page.showingMembers) {
            page.showingMembers = false
            return
        }
        if (ShellServices.router.canPop) ShellServices.router.pop()
        else ShellServices.router.go("/supervisor")
    }
    Shortcut {
        sequences: ["Esc", "Alt+Left"]
        enabled: !picker.opened
        onActivated: page.leave()
    }

    FileDialog {
        id: saveAs
        objectName: "rg-save-as"
        fileMode: FileDialog.SaveFile
        function ask(file) {
            selectedFile = file
            open()
        }
        onAccepted: st.saveExport(selectedFile)
        onRejected: st.saveExport("")
    }
    DateRangePicker {
        id: picker
        onPicked: (first, last) => st.setCustomRange(first, last)
    }

    ConsoleDetailPage {
        id: report
        objectName: "rg-report-page"
        visible: !page.showingMembers
        anchors.fill: parent
        title: Texts.t("app.supervisor.rg_title")
        maxWidth: 720
        backTip: Texts.t("app.supervisor.back")
        onBack: page.leave()
        actions: [
            MenuButton {
                objectName: "rg-export"
                visible: st.hasReport && st.rowCount > 0
                enabled: !st.exporting
                tooltip: Texts.t("app.supervisor.rg_export_menu")
                icon: TarnIcons.more
                items: [
                    { value: "csv", label: Texts.t("app.supervisor.rg_export"), key: "rg-export-csv" },
                    { value: "xlsx", label: Texts.t("app.supervisor.rg_export_xlsx"), key: "rg-export-xlsx" },
                    { value: "pdf", label: Texts.t("app.supervisor.rg_export_pdf"), key: "rg-export-pdf" }
                ]
                onChosen: (value) => st.exportReport(value)
            }
        ]
        Column {
            id: top
            width: report.contentArea.width
            spacing: 8
            topPadding: 8
            TarnFilterBar {
                objectName: "rg-period"
                visible: !st.reportsOff
                width: parent.width
                selected: st.selectedPeriod
                options: [
                    { value: 1, key: "rg-period-1", label: Texts.t("app.supervisor.rg_period_days", { "days": 1 }) },
                    { value: 7, key: "rg-period-7", label: Texts.t("app.supervisor.rg_period_days", { "days": 7 }) },
                    { value: 30, key: "rg-period-30", label: Texts.t("app.supervisor.rg_period_days", { "days": 30 }) },
                    { value: 90, key: "rg-period-90", label: Texts.t("app.supervisor.rg_period_days", { "days": 90 }) },
                    { value: -1, key: "rg-period-custom", label: Texts.t("app.supervisor.rg_period_custom") }
                ]
                onChanged: (value) => st.selectPeriod(value)
            }
        }
        Item {
            y: top.height
            width: report.contentArea.width
            height: report.contentArea.height - top.height
            TarnErrorPanel {
                visible: st.provisionedOnly || (!st.reportsOff && !st.hasReport && st.loadFailed)
                anchors.fill: parent
                message: Texts.t(st.provisionedOnly ? "app.panels.sign_in_needed" : "app.panels.load_failed")
                canRetry: !st.provisionedOnly
                retryLabel: Texts.t("app.panels.retry")
                onRetry: st.retry()
            }
            TarnEmptyState {
                objectName: "rg-off"
                visible: !st.provisionedOnly && st.reportsOff
                anchors.fill: parent
                icon: TarnIcons.lock
                title: Texts.t("app.supervisor.rg_off")
            }
            TarnSkeletonList {
                visible: !st.provisionedOnly && !st.reportsOff && !st.hasReport && !st.loadFailed
                width: parent.width
                rowCount: 4
                semanticsLabel: Texts.t("app.polish.loading")
            }
            TarnEmptyState {
                objectName: "rg-empty"
                visible: !st.provisionedOnly && !st.reportsOff && st.hasReport && st.rowCount === 0
                anchors.fill: parent
                icon: TarnIcons.people
                title: Texts.t("app.supervisor.rg_empty")
            }
            Flickable {
                id: flick
                objectName: "rg-list"
                visible: !st.provisionedOnly && !st.reportsOff && st.hasReport && st.rowCount > 0
                anchors.fill: parent
                contentHeight: list.implicitHeight + 24
                clip: true
                Column {
                    id: list
                    x: 16; width: flick.width - 32
                    spacing: 8
                    TarnLabel {
                        objectName: "rg-period-label"
                        width: parent.width
                        text: st.periodLabel
                        color: TarnTokens.textSecondary
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    TarnLabel {
                        objectName: "rg-export-failed"
                        visible: st.exportFailed
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: Texts.t("app.supervisor.rg_export_failed")
                        color: TarnTokens.danger
                        Accessible.role: Accessible.AlertMessage
                        Accessible.name: text
                    }
                    TarnCard {
                        width: parent.width
                        padding: 4
                        Column {
                            width: parent.width
                            Repeater {
                                model: st.rows
                                delegate: TarnListTile {
                                    id: row
                                    // title and subtitle are the tile's own: read through the model
                                    required property var model
                                    required property string itemId
                                    required property string extra
                                    required property bool missedTone
                                    required property bool hasMembers
                                    objectName: hasMembers ? "rg-members-" + itemId : "rg-" + itemId
                                    width: parent.width
                                    title: row.model.title
                                    subtitle: row.model.subtitle
                                    subtitleKey: "rg-counts-" + row.itemId
                                    extraLine: row.extra
                                    tappable: row.hasMembers
                                    chevron: row.hasMembers
                                    leading: Component {
                                        TarnIconTile {
                                            icon: TarnIcons.people
                                            tone: row.missedTone ? "missed" : ""
                                        }
                                    }
                                    Accessible.name: row.model.title + ", " + row.model.subtitle + ", " + row.extra
                                    onTapped: if (st.openMembers(row.itemId)) page.showingMembers = true
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ConsoleDetailPage {
        id: members
        objectName: "rg-members-page"
        visible: page.showingMembers
        anchors.fill: parent
        title: st.membersTitle
        maxWidth: 720
        backTip: Texts.t("app.supervisor.back")
        onBack: page.leave()
        Flickable {
            id: memberFlick
            objectName: "rg-member-list"
            width: members.contentArea.width
            height: members.contentArea.height
            contentHeight: memberCard.height + 24
            clip: true
            TarnCard {
                id: memberCard
                x: 16; y: 8; width: memberFlick.width - 32
                padding: 4
                Column {
                    width: parent.width
                    Repeater {
                        model: st.members
                        delegate: TarnListTile {
                            id: member
                            required property var model
                            required property string rowKey
                            required property bool other
                            objectName: member.other ? "rg-other-answered" : "rg-member-" + member.rowKey
                            width: parent.width
                            title: member.model.title
                            subtitle: member.model.subtitle
                            leading: Component {
                                TarnAvatar { name: member.model.title; size: 36 }
                            }
                            Accessible.name: member.model.title + (member.model.subtitle !== "" ? ", " + member.model.subtitle : "")
                        }
                    }
                }
            }
        }
    }
}
