pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The queues tab: the queues or ring-groups list (a segmented choice when both are allowed). At
// 720 px and wider a row opens its page in a pane beside a 360 px list; narrower, the page
// takes the tab with a back button.
Item {
    id: tab
    objectName: "admin-queues-tab"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, tab.rev, args === undefined ? {} : args) }
    function openPage(kind, id) {
        split.openConsolePage(kind === "queue" ? queuePage : groupPage, kind === "queue" ? { "queueId": id } : { "groupId": id })
    }

    QueuesTabState {
        id: st
        objectName: "admin-queues-state"
        onQueuesReloaded: pull.done()
    }
    Component.onCompleted: st.start()

    ConsolePageSplit {
        id: split
        anchors.fill: parent
        pageKey: "admin-queues-page"
        TarnSegmented {
            id: kinds
            objectName: "admin-queues-kind"
            visible: st.showKindSwitch
            x: 12; y: 8
            width: parent.width - 24
            selected: st.kind
            options: [{ key: "admin-queues-kind-queues", value: "queues", label: tab.t("app.admin.queues_queues") },
                      { key: "admin-queues-kind-groups", value: "groups", label: tab.t("app.admin.queues_ring_groups") }]
            onChanged: (value) => st.chosenKind = value
        }
        Item {
            id: body
            y: kinds.visible ? kinds.y + kinds.height + 8 : 0
            width: parent.width
            height: parent.height - y
            // Queues
            Item {
                anchors.fill: parent
                visible: st.kind === "queues"
                TarnSkeletonList { visible: st.queuesPhase === "loading"; width: parent.width; rowCount: 6 }
                TarnErrorPanel {
                    visible: st.queuesPhase === "error"
                    width: parent.width - 24; x: 12
                    bounded: false
                    panelKey: "admin-queues-error"
                    retryKey: "admin-queues-retry"
                    message: tab.t(st.queuesError)
                    canRetry: true
                    retryLabel: tab.t("app.panels.retry")
                    onRetry: st.reloadQueues()
                }
                TarnEmptyState {
                    visible: st.queuesPhase === "empty"
                    width: parent.width; height: 220
                    titleKey: "admin-queues-empty"
                    icon: TarnIcons.inbox
                    title: tab.t("app.admin.queues_none")
                }
                ListView {
                    id: queueList
                    objectName: "admin-queues-list"
                    visible: st.queuesPhase === "list"
                    anchors.fill: parent
                    clip: true
                    model: st.queues
                    Accessible.role: Accessible.List
                    Accessible.name: tab.t("app.admin.queues_queues")
                    delegate: TarnListTile {
                        id: qrow
                        required property string queueId
                        required property string rowTitle
                        required property int inCount
                        required property int total
                        required property int waiting
                        required property bool showWaiting
                        required property bool paused
                        objectName: "admin-queue-" + queueId
                        width: ListView.view ? ListView.view.width : 0
                        title: rowTitle
                        subtitle: tab.t("app.admin.queues_agents_summary", {"in": inCount, total: total})
                        extraLine: showWaiting ? tab.t("app.admin.queues_waiting", {n: waiting}) : ""
                        chevron: true
                        tappable: true
                        Accessible.name: rowTitle + ", " + subtitle + (showWaiting ? ", " + extraLine : "")
                                         + (paused ? ", " + tab.t("app.admin.queues_paused") : "")
                        leading: Component { TarnIconTile { icon: TarnIcons.inbox } }
                        trailing: qrow.paused ? queuePill : null
                        Component {
                            id: queuePill
                            TarnStatusPill { text: tab.t("app.admin.queues_paused"); tone: "busy" }
                        }
                        onTapped: tab.openPage("queue", qrow.queueId)
                    }
                }
                TarnRefreshable {
                    id: pull
                    objectName: "admin-queues-refresh"
                    anchors.fill: parent
                    flickable: queueList
                    onRefresh: st.reloadQueues()
                }
            }
            // Ring groups
            Item {
                anchors.fill: parent
                visible: st.kind === "groups"
                TarnSkeletonList { visible: st.groupsPhase === "loading"; width: parent.width; rowCount: 6 }
                TarnErrorPanel {
                    visible: st.groupsPhase === "error"
                    width: parent.width - 24; x: 12
                    bounded: false
                    panelKey: "admin-groups-error"
                    retryKey: "admin-groups-retry"
                    message: tab.t(st.groupsError)
                    canRetry: true
                    retryLabel: tab.t("app.panels.retry")
                    onRetry: st.reloadGroups()
                }
                TarnEmptyState {
                    visible: st.groupsPhase === "empty"
                    width: parent.width; height: 220
                    titleKey: "admin-groups-empty"
                    icon: TarnIcons.people
                    title: tab.t("app.admin.queues_groups_none")
                }
                ListView {
                    objectName: "admin-groups-list"
                    visible: st.groupsPhase === "list"
                    anchors.fill: parent
                    clip: true
                    model: st.groups
                    Accessible.role: Accessible.List
                    Accessible.name: tab.t("app.admin.queues_ring_groups")
                    delegate: TarnListTile {
                        id: grow
                        required property string groupId
                        required property string rowTitle
                        required property int memberCount
                        required property bool paused
                        objectName: "admin-group-" + groupId
                        width: ListView.view ? ListView.view.width : 0
                        title: rowTitle
                        subtitle: tab.t("app.admin.queues_members", {n: memberCount})
                        chevron: true
                        tappable: true
                        Accessible.name: rowTitle + ", " + subtitle + (paused ? ", " + tab.t("app.admin.queues_paused") : "")
                        leading: Component { TarnIconTile { icon: TarnIcons.people } }
                        trailing: grow.paused ? groupPill : null
                        Component {
                            id: groupPill
                            TarnStatusPill { text: tab.t("app.admin.queues_paused"); tone: "busy" }
                        }
                        onTapped: tab.openPage("group", grow.groupId)
                    }
                }
            }
        }
    }
    Component {
        id: queuePage
        QueueDetailPage {}
    }
    Component {
        id: groupPage
        RingGroupDetailPage {}
    }
}
