pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The alerts tab: recent server events and firing rule alerts, newest first, then the kinds of
// alerts the server notifies this administrator about (each switch saves at once).
Item {
    id: page
    objectName: "admin-alerts-page"
    readonly property int rev: ShellServices.textRevision

    AdminAlertsState {
        id: st
        objectName: "admin-alerts-state"
        onToast: (key) => TarnItems.showToast(page, ShellServices.text(key, page.rev), {})
        onReloaded: pull.done()
    }
    Component.onCompleted: st.start(Qt.locale().name)

    Flickable {
        id: flick
        objectName: "admin-alerts-list"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        Column {
            id: column
            width: Math.min(720, page.width - 32)
            x: (page.width - width) / 2
            y: 16
            spacing: 12
            TarnSectionHeading { width: parent.width; text: ShellServices.text("app.admin_insight.alerts_recent", page.rev) }
            TarnSpinner { visible: st.feedPhase === "loading"; anchors.horizontalCenter: parent.horizontalCenter }
            TarnErrorPanel {
                visible: st.feedPhase === "error"
                width: parent.width
                bounded: false
                panelKey: "admin-alerts-error"
                retryKey: "admin-alerts-retry"
                message: ShellServices.text(st.feedErrorKey, page.rev)
                canRetry: true
                retryLabel: ShellServices.text("app.panels.retry", page.rev)
                onRetry: st.reload()
            }
            TarnEmptyState {
                visible: st.feedPhase === "empty"
                width: parent.width; height: 200
                titleKey: "admin-alerts-empty"
                icon: TarnIcons.bell
                title: ShellServices.text("app.admin_insight.alerts_none", page.rev)
            }
            TarnSection {
                visible: st.feedPhase === "list"
                width: parent.width
                Repeater {
                    model: st.feed
                    delegate: TarnListTile {
                        id: row
                        required property string alertId
                        required property string severity
                        required property string titleKey
                        required property string rowTitle
                        required property string rowSubtitle
                        required property bool firingPill
                        objectName: "admin-alert-" + alertId
                        width: parent ? parent.width : 0
                        titleMaxLines: 2
                        subtitleMaxLines: 4
                        title: row.titleKey !== "" ? ShellServices.text(row.titleKey, page.rev, {name: row.rowTitle}) : row.rowTitle
                        subtitle: row.rowSubtitle
                        Accessible.name: title + ", " + subtitle + (firingPill ? ", " + ShellServices.text("app.admin_insight.alerts_firing", page.rev) : "")
                        leading: Component {
                            TarnIconTile {
                                icon: row.severity === "critical" ? TarnIcons.error
                                    : row.severity === "warning" ? TarnIcons.warning : TarnIcons.information
                                tone: row.severity === "critical" ? "missed" : row.severity === "warning" ? "busy" : ""
                            }
                        }
                        trailing: row.firingPill ? pill : null
                        Component {
                            id: pill
                            TarnStatusPill { text: ShellServices.text("app.admin_insight.alerts_firing", page.rev); tone: "missed" }
                        }
                    }
                }
            }
            TarnSectionHeading { width: parent.width; text: ShellServices.text("app.admin_insight.alerts_push_title", page.rev) }
            TarnLabel {
                width: parent.width
                wrapMode: Text.Wrap
                text: ShellServices.text("app.admin_insight.alerts_push_hint", page.rev)
                color: TarnTokens.textSecondary
            }
            TarnSpinner { visible: st.kindsPhase === "loading"; anchors.horizontalCenter: parent.horizontalCenter }
            TarnLabel {
                objectName: "admin-push-error"
                visible: st.kindsPhase === "error"
                width: parent.width
                wrapMode: Text.Wrap
                text: ShellServices.text(st.kindsErrorKey, page.rev)
                color: TarnTokens.dangerText
            }
            TarnLabel {
                objectName: "admin-push-none"
                visible: st.kindsPhase === "empty"
                width: parent.width
                text: ShellServices.text("app.admin_insight.alerts_push_none", page.rev)
                color: TarnTokens.textSecondary
            }
            TarnSection {
                visible: st.kindsPhase === "list"
                width: parent.width
                Repeater {
                    model: st.kinds
                    delegate: TarnSwitchRow {
                        id: kindRow
                        required property string kind
                        required property string labelKey
                        required property bool switchedOn
                        required property bool busy
                        objectName: "admin-push-" + kind
                        width: parent ? parent.width : 0
                        title: ShellServices.text(labelKey, page.rev)
                        value: kindRow.switchedOn
                        enabled: !kindRow.busy
                        Accessible.name: title
                        onChanged: (v) => st.toggleKind(kindRow.kind, v)
                    }
                }
            }
        }
    }
    TarnRefreshable {
        id: pull
        objectName: "admin-alerts-refresh"
        anchors.fill: parent
        flickable: flick
        onRefresh: st.reload()
    }
}
