pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// One mailbox's messages by folder, 50 at a time, each to play or save.
Item {
    id: page
    objectName: "admin-vm-page"
    property string mailboxId: ""
    property string number: ""
    property bool showBack: false
    signal closed()
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, page.rev, args === undefined ? {} : args) }
    Keys.onEscapePressed: page.closed()

    VoicemailAdminListState {
        id: st
        objectName: "admin-vm-state"
        onToast: (key, args) => TarnItems.showToast(page, page.t(key, args), {})
        onReloaded: pull.done()
    }
    Component.onCompleted: st.open(page.mailboxId)

    Row {
        id: head
        x: 12; y: 8
        width: parent.width - 24
        height: 40
        spacing: 8
        TarnIconButton {
            objectName: "admin-vm-back"
            visible: page.showBack
            icon: TarnIcons.chevronLeft
            tooltip: page.t("app.me.back_to_me")
            Accessible.name: tooltip
            onClicked: page.closed()
        }
        TarnLabel {
            objectName: "admin-vm-title"
            anchors.verticalCenter: parent.verticalCenter
            text: page.t("app.admin_more.vm_mailbox", {number: page.number})
            textStyle: "title"
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    Flow {
        id: chips
        x: 12; y: head.y + head.height + 4
        width: parent.width - 24
        spacing: 8
        Repeater {
            model: ["all", "new", "old", "saved"]
            TarnFilterChip {
                id: chip
                required property string modelData
                objectName: "admin-vm-folder-" + modelData
                label: page.t("app.admin_more.folder_" + modelData)
                selected: (st.folder === "" ? "all" : st.folder) === modelData
                Accessible.name: label
                onChanged: st.folder = chip.modelData === "all" ? "" : chip.modelData
            }
        }
    }
    Item {
        y: chips.y + chips.height + 8
        width: parent.width
        height: parent.height - y
        TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
        TarnErrorPanel {
            visible: st.phase === "error"
            width: parent.width - 24; x: 12
            bounded: false
            panelKey: "admin-vm-error"
            retryKey: "admin-vm-retry"
            message: page.t(st.errorKey)
            canRetry: true
            retryLabel: page.t("app.panels.retry")
            onRetry: st.reload()
        }
        TarnEmptyState {
            visible: st.phase === "empty"
            width: parent.width; height: 200
            titleKey: "admin-vm-empty"
            icon: TarnIcons.voicemail
            title: page.t("app.admin_more.vm_messages_none")
        }
        ListView {
            id: list
            objectName: "admin-vm-list"
            visible: st.phase === "list"
            width: parent.width
            height: parent.height - (more.visible ? more.height + 16 : 0)
            clip: true
            model: st.rows
            Accessible.role: Accessible.List
            Accessible.name: page.t("app.admin_more.vm_mailbox", {number: page.number})
            delegate: TarnListTile {
                id: row
                required property string itemId
                required property string rowTitle
                required property string rowSubtitle
                required property string extra
                required property string pill
                required property string pillTone
                required property bool accent
                readonly property string shownTitle: rowTitle !== "" ? rowTitle : page.t("app.admin_more.vm_unknown_caller")
                objectName: "admin-vm-" + itemId
                width: ListView.view ? ListView.view.width : 0
                title: shownTitle
                subtitle: rowSubtitle
                extraLine: extra
                Accessible.name: shownTitle + ", " + rowSubtitle + (extra !== "" ? ", " + extra : "")
                                 + (pill !== "" ? ", " + page.t(pill) : "")
                leading: Component {
                    TarnIcon { code: TarnIcons.voicemail; size: 22; color: row.accent ? TarnTokens.accent : TarnTokens.textSecondary }
                }
                chips: [ TarnStatusPill { visible: row.pill !== ""; text: page.t(row.pill); tone: row.pillTone } ]
                trailing: Component {
                    MediaRowControls { list: st; itemId: row.itemId; label: row.shownTitle }
                }
            }
        }
        TarnButton {
            id: more
            objectName: "admin-vm-more"
            visible: st.phase === "list" && st.hasMore
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            variant: "secondary"
            loading: st.loadingMore
            label: page.t("app.admin_more.more")
            Accessible.name: label
            onClicked: st.loadMore()
        }
        TarnRefreshable {
            id: pull
            objectName: "admin-vm-refresh"
            anchors.fill: parent
            flickable: list
            onRefresh: st.reload()
        }
    }
}
