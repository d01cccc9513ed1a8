pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The company's call recordings of today, the week or the month, 50 at a time; only stored ones
// can be played or saved.
Item {
    id: view
    objectName: "admin-recordings"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, view.rev, args === undefined ? {} : args) }

    AdminRecordingsListState {
        id: st
        objectName: "admin-rec-state"
        onToast: (key, args) => TarnItems.showToast(view, view.t(key, args), {})
        onReloaded: pull.done()
    }
    Component.onCompleted: st.start()

    Flow {
        id: chips
        x: 12; y: 4
        width: parent.width - 24
        spacing: 8
        Repeater {
            model: ["today", "week", "month"]
            TarnFilterChip {
                id: chip
                required property string modelData
                objectName: "admin-rec-period-" + modelData
                label: view.t("app.admin_insight.period_" + modelData)
                selected: st.period === modelData
                Accessible.name: label
                onChanged: st.period = chip.modelData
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
            panelKey: "admin-rec-error"
            retryKey: "admin-rec-retry"
            message: view.t(st.errorKey)
            canRetry: true
            retryLabel: view.t("app.panels.retry")
            onRetry: st.reload()
        }
        TarnEmptyState {
            visible: st.phase === "empty"
            width: parent.width; height: 200
            titleKey: "admin-rec-empty"
            icon: TarnIcons.history
            title: view.t("app.admin_more.rec_none")
        }
        ListView {
            id: list
            objectName: "admin-rec-list"
            visible: st.phase === "list"
            width: parent.width
            height: parent.height - (more.visible ? more.height + 16 : 0)
            clip: true
            model: st.rows
            Accessible.role: Accessible.List
            Accessible.name: view.t("app.admin_more.media_recordings")
            delegate: TarnListTile {
                id: row
                required property string itemId
                required property string rowTitle
                required property string rowSubtitle
                required property string subtitleKey
                required property string pill
                required property string pillTone
                required property bool legalHold
                required property bool playable
                objectName: "admin-rec-" + itemId
                width: ListView.view ? ListView.view.width : 0
                title: rowTitle
                subtitle: rowSubtitle + " · " + view.t(subtitleKey)
                Accessible.name: rowTitle + ", " + subtitle + (pill !== "" ? ", " + view.t(pill) : "")
                                 + (legalHold ? ", " + view.t("app.admin_more.rec_legal_hold") : "")
                leading: Component { TarnIconTile { icon: TarnIcons.phoneCall } }
                chips: [
                    TarnStatusPill {
                        objectName: "admin-rec-status-" + row.itemId
                        visible: row.pill !== ""
                        text: view.t(row.pill)
                        tone: row.pillTone
                    },
                    TarnStatusPill { visible: row.legalHold; text: view.t("app.admin_more.rec_legal_hold"); tone: "neutral" }
                ]
                trailing: Component {
                    MediaRowControls { list: st; itemId: row.itemId; label: row.rowTitle; playable: row.playable }
                }
            }
        }
        TarnButton {
            id: more
            objectName: "admin-rec-more"
            visible: st.phase === "list" && st.hasMore
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 8
            variant: "secondary"
            loading: st.loadingMore
            label: view.t("app.admin_more.more")
            Accessible.name: label
            onClicked: st.loadMore()
        }
        TarnRefreshable {
            id: pull
            objectName: "admin-rec-refresh"
            anchors.fill: parent
            flickable: list
            onRefresh: st.reload()
        }
    }
}
