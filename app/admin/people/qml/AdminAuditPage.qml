pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The audit tab: search in the actions (after a pause), the period and failures-only chips, the
// entries page by page; an entry opens a sheet with all its fields.
Item {
    id: page
    objectName: "admin-audit-page"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, page.rev, args === undefined ? {} : args) }
    function it(key) { return page.t("app.admin_insight." + key) }
    // The entry whose sheet is open ("" for none).
    property string openedId: ""
    readonly property auditDetail opened: st.detail(page.openedId)

    AuditLogState {
        id: st
        objectName: "admin-audit-state"
        onToast: (key) => TarnItems.showToast(page, page.t(key), {})
        onReloaded: pull.done()
    }
    Component.onCompleted: st.start()

    TarnSearchField {
        id: head
        objectName: "admin-audit-search"
        x: 12; y: 8
        width: page.width - 24
        hint: page.it("audit_search")
        inputKey: "admin-audit-search-input"
        clearTooltip: page.t("app.settings.clear")
        onChanged: (text) => st.typeSearch(text)
        bottomView: Component {
            Flickable {
                height: chips.implicitHeight
                contentWidth: chips.implicitWidth
                clip: true
                Row {
                    id: chips
                    spacing: 8
                    Repeater {
                        model: ["today", "week", "month"]
                        delegate: TarnFilterChip {
                            required property string modelData
                            objectName: "admin-audit-period-" + modelData
                            label: page.it("period_" + modelData)
                            selected: st.period === modelData
                            Accessible.name: label
                            onChanged: st.choosePeriod(modelData)
                        }
                    }
                    TarnFilterChip {
                        objectName: "admin-audit-failures"
                        label: page.it("audit_failures")
                        icon: TarnIcons.warning
                        selected: st.failuresOnly
                        Accessible.name: label
                        onChanged: st.toggleFailures()
                    }
                }
            }
        }
    }
    Item {
        id: body
        y: head.y + head.height + 8
        width: page.width
        height: page.height - y
        TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
        TarnErrorPanel {
            visible: st.phase === "error"
            x: 12; width: parent.width - 24
            bounded: false
            panelKey: "admin-audit-error"
            retryKey: "admin-audit-retry"
            message: page.t(st.errorKey)
            canRetry: true
            retryLabel: page.t("app.panels.retry")
            onRetry: st.reload()
        }
        ListView {
            id: list
            objectName: "admin-audit-list"
            visible: st.phase === "list" || st.phase === "empty"
            y: empty.visible ? empty.height : 0
            width: parent.width
            height: parent.height - y - more.height
            clip: true
            model: st.rows
            Accessible.role: Accessible.List
            Accessible.name: page.t("app.admin.tab_audit")
            delegate: TarnListTile {
                id: row
                required property string entryId
                required property string rowTitle
                required property string when
                required property string actorKey
                required property string channel
                required property bool failed
                required property string outcomeKey
                objectName: "admin-audit-" + entryId
                width: ListView.view ? ListView.view.width : 0
                title: rowTitle
                titleMaxLines: 2
                subtitle: when + " · " + page.it(actorKey) + (channel !== "" ? " · " + channel : "")
                chevron: true
                tappable: true
                Accessible.name: rowTitle + ", " + subtitle + (failed ? ", " + page.it(outcomeKey) : "")
                leading: Component { TarnIconTile { icon: row.failed ? TarnIcons.warning : TarnIcons.lock; tone: row.failed ? "missed" : "" } }
                trailing: row.failed ? pill : null
                Component {
                    id: pill
                    TarnStatusPill { text: page.it(row.outcomeKey); tone: "missed" }
                }
                onTapped: page.openedId = entryId
            }
        }
        TarnEmptyState {
            id: empty
            visible: st.phase === "empty"
            width: parent.width
            height: visible ? 200 : 0
            titleKey: "admin-audit-empty"
            icon: TarnIcons.lock
            title: page.it("audit_none")
        }
        // The next page's control below the list (also under an empty first page of failures).
        Item {
            id: more
            y: parent.height - height
            width: parent.width
            height: st.hasMore && (st.phase === "list" || st.phase === "empty") ? 64 : 0
            TarnButton {
                objectName: "admin-audit-more"
                anchors.centerIn: parent
                visible: more.height > 0 && !st.loadingMore
                label: page.it("load_more")
                variant: "secondary"
                Accessible.name: label
                onClicked: st.loadMore()
            }
            TarnSpinner { anchors.centerIn: parent; visible: more.height > 0 && st.loadingMore; width: 20; height: 20 }
        }
        TarnRefreshable {
            id: pull
            anchors.fill: parent
            flickable: list
            onRefresh: st.reload()
        }
    }
    AdminInfoSheet {
        anchors.fill: parent
        sheetKey: "admin-audit-sheet"
        title: page.opened.title
        lines: page.opened.lines
        open: page.opened.found
        onClosed: page.openedId = ""
    }
}
