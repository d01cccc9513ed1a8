pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// The inbound blocklist tab: a note on who may change it, then the rules (or the empty view).
// A caller who may change them adds a rule, opens a rule's form by tapping it, and removes one
// from its more-actions menu (asked first, with a step-up when the server wants one).
Item {
    id: tab
    objectName: "admin-blocklist-tab"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, tab.rev, args === undefined ? {} : args) }
    function openForm(ruleId) {
        form.open(st, ruleId)
        sheet.open()
    }

    BlocklistTabState {
        id: st
        objectName: "admin-blocklist-state"
        onToast: (key, args) => TarnItems.showToast(tab, tab.t(key, args), {})
        onReloaded: pull.done()
    }
    BlockRuleFormState {
        id: form
        objectName: "admin-block-form"
        onClosed: (saved, added) => {
            sheet.close()
            st.formClosed(saved, added)
        }
    }
    onRevChanged: st.setTextLookup((key, args) => tab.t(key, args))
    Component.onCompleted: {
        st.setScreen(AuthServices.stepUp, tab)
        st.setTextLookup((key, args) => tab.t(key, args))
        st.start()
    }

    TarnLabel {
        id: lead
        objectName: st.canEdit ? "admin-blocklist-lead" : "admin-blocklist-read-only"
        x: 12; y: 8
        width: parent.width - 24
        text: tab.t(st.canEdit ? "app.admin_blocklist.lead" : "app.admin_blocklist.read_only")
        wrapMode: Text.Wrap
        maximumLineCount: 6
        color: TarnTokens.textSecondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        id: body
        y: lead.y + lead.height + 8
        width: parent.width
        height: parent.height - y
        TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
        TarnErrorPanel {
            visible: st.phase === "error"
            width: parent.width - 24; x: 12
            bounded: false
            panelKey: "admin-blocklist-error"
            retryKey: "admin-blocklist-retry"
            message: tab.t(st.errorKey)
            canRetry: true
            retryLabel: tab.t("app.panels.retry")
            onRetry: st.reload()
        }
        Column {
            objectName: "admin-blocklist-empty"
            visible: st.phase === "empty"
            width: parent.width
            spacing: 12
            TarnEmptyState {
                width: parent.width; height: 200
                titleKey: "admin-blocklist-empty-title"
                icon: TarnIcons.phoneOff
                title: tab.t("app.admin_blocklist.empty")
            }
            TarnButton {
                objectName: "admin-blocklist-add"
                visible: st.canEdit && st.phase === "empty"
                anchors.horizontalCenter: parent.horizontalCenter
                icon: TarnIcons.plus
                label: tab.t("app.admin_blocklist.add_title")
                Accessible.name: label
                onClicked: tab.openForm("")
            }
        }
        TarnButton {
            id: addSmall
            objectName: "admin-blocklist-add"
            visible: st.canEdit && st.phase === "list"
            x: 12
            variant: "secondary"
            size: "small"
            icon: TarnIcons.plus
            label: tab.t("app.admin_blocklist.add_title")
            Accessible.name: label
            onClicked: tab.openForm("")
        }
        ListView {
            id: list
            objectName: "admin-blocklist"
            visible: st.phase === "list"
            y: addSmall.visible ? addSmall.height + 8 : 0
            width: parent.width
            height: parent.height - y
            clip: true
            model: st.rows
            Accessible.role: Accessible.List
            Accessible.name: tab.t("app.admin_blocklist.tab")
            delegate: TarnListTile {
                id: row
                required property string ruleId
                required property string rowTitle
                required property string rowSubtitle
                required property bool silence
                objectName: "admin-blocklist-" + ruleId
                width: ListView.view ? ListView.view.width : 0
                title: rowTitle
                subtitle: rowSubtitle
                subtitleMaxLines: 3
                tappable: st.canEdit
                Accessible.name: rowTitle + ", " + rowSubtitle
                leading: Component {
                    TarnIconTile { icon: row.silence ? TarnIcons.bellOff : TarnIcons.phoneOff }
                }
                trailing: st.canEdit ? moreButton : null
                Component {
                    id: moreButton
                    TarnMoreButton {
                        objectName: "admin-blocklist-more-" + row.ruleId
                        tooltip: tab.t("app.section_ui.more_actions")
                        Accessible.name: tooltip
                        title: row.rowTitle
                        actions: [{
                            label: tab.t("app.blocklist.remove"), destructive: true,
                            key: "admin-blocklist-remove-" + row.ruleId,
                            run: function () { st.remove(row.ruleId) }
                        }]
                    }
                }
                onTapped: if (st.canEdit) tab.openForm(row.ruleId)
            }
        }
        TarnRefreshable {
            id: pull
            objectName: "admin-blocklist-refresh"
            anchors.fill: parent
            flickable: list
            onRefresh: st.reload()
        }
    }
    BlockRuleSheet { id: sheet; form: form }
    RoutingConfirm { state: st }
}
