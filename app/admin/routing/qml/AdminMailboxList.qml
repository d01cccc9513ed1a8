pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// Every mailbox of the company, searched inside the number; a row opens its messages.
Item {
    id: view
    objectName: "admin-mailboxes"
    signal opened(string id, string number)
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, view.rev, args === undefined ? {} : args) }

    MailboxListState {
        id: st
        objectName: "admin-mailboxes-state"
        onReloaded: pull.done()
    }
    Component.onCompleted: st.start()

    TarnSearchField {
        id: search
        objectName: "admin-mailbox-search"
        visible: st.loaded
        x: 12; y: 4
        width: parent.width - 24
        hint: view.t("app.admin_more.vm_search")
        inputKey: "admin-mailbox-search-input"
        clearTooltip: view.t("app.settings.clear")
        onChanged: (text) => st.search = text
    }
    Item {
        y: search.visible ? search.y + search.height + 8 : 0
        width: parent.width
        height: parent.height - y
        TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
        TarnErrorPanel {
            visible: st.phase === "error"
            width: parent.width - 24; x: 12
            bounded: false
            panelKey: "admin-mailboxes-error"
            retryKey: "admin-mailboxes-retry"
            message: view.t(st.errorKey)
            canRetry: true
            retryLabel: view.t("app.panels.retry")
            onRetry: st.reload()
        }
        TarnEmptyState {
            visible: st.phase === "empty"
            width: parent.width; height: 200
            titleKey: "admin-mailbox-empty"
            icon: TarnIcons.voicemail
            title: view.t("app.admin_more.vm_none")
        }
        ListView {
            id: list
            objectName: "admin-mailbox-list"
            visible: st.phase === "list"
            anchors.fill: parent
            clip: true
            model: st.rows
            Accessible.role: Accessible.List
            Accessible.name: view.t("app.admin_more.media_voicemail")
            delegate: TarnListTile {
                id: row
                required property string mailboxId
                required property string number
                required property int newCount
                required property int oldCount
                required property bool shared
                required property bool locked
                objectName: "admin-mailbox-" + mailboxId
                width: ListView.view ? ListView.view.width : 0
                title: view.t("app.admin_more.vm_mailbox", {number: number})
                subtitle: newCount >= 0 ? view.t("app.admin_more.vm_counts", {"new": newCount, old: oldCount}) : ""
                chevron: true
                tappable: true
                Accessible.name: title + (subtitle !== "" ? ", " + subtitle : "")
                                 + (shared ? ", " + view.t("app.admin_more.vm_shared") : "")
                                 + (locked ? ", " + view.t("app.admin_more.vm_locked") : "")
                leading: Component { TarnIconTile { icon: TarnIcons.voicemail } }
                chips: [
                    TarnStatusPill { visible: row.shared; text: view.t("app.admin_more.vm_shared"); tone: "neutral" },
                    TarnStatusPill { visible: row.locked; text: view.t("app.admin_more.vm_locked"); tone: "busy" }
                ]
                trailing: newCount >= 1 ? badge : null
                Component {
                    id: badge
                    TarnBadge { count: row.newCount }
                }
                onTapped: view.opened(row.mailboxId, row.number)
            }
        }
        TarnRefreshable {
            id: pull
            objectName: "admin-mailbox-refresh"
            anchors.fill: parent
            flickable: list
            onRefresh: st.reload()
        }
    }
}
