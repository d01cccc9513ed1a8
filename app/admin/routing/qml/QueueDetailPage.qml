pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// A queue's page: the takes-calls switch (pausing asks first) and the agents, with log-in and
// pause controls for "queues:monitor" holders.
Item {
    id: page
    objectName: "admin-queue-detail"
    property string queueId: ""
    property bool showBack: false
    signal closed()
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, page.rev, args === undefined ? {} : args) }
    Keys.onEscapePressed: page.closed()

    QueueDetailState {
        id: st
        objectName: "admin-queue-state"
        queueId: page.queueId
        onToast: (key, args) => TarnItems.showToast(page, page.t(key, args), {})
    }
    Component.onCompleted: st.setScreen(AuthServices.stepUp, page)

    Row {
        id: head
        x: 12; y: 8
        width: parent.width - 24
        height: 40
        spacing: 8
        TarnIconButton {
            objectName: "admin-queue-back"
            visible: page.showBack
            icon: TarnIcons.chevronLeft
            tooltip: page.t("app.me.back_to_me")
            Accessible.name: tooltip
            onClicked: page.closed()
        }
        TarnLabel {
            objectName: "admin-queue-title"
            width: parent.width - 96
            anchors.verticalCenter: parent.verticalCenter
            text: st.title !== "" ? st.title : page.t("app.admin.queues_queues")
            textStyle: "title"
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
        }
        TarnIconButton {
            objectName: "admin-queue-refresh"
            icon: TarnIcons.history
            tooltip: page.t("app.admin.refresh")
            Accessible.name: tooltip
            onClicked: st.refresh()
        }
    }
    Item {
        y: head.y + head.height + 8
        width: parent.width
        height: parent.height - y
        TarnSkeletonList { visible: st.phase === "loading"; width: parent.width; rowCount: 6 }
        TarnErrorPanel {
            visible: st.phase === "error"
            width: parent.width - 24; x: 12
            bounded: false
            panelKey: "admin-queue-error"
            retryKey: "admin-queue-retry"
            message: page.t(st.errorKey)
            canRetry: true
            retryLabel: page.t("app.panels.retry")
            onRetry: st.refresh()
        }
        Flickable {
            objectName: "admin-queue-page"
            visible: st.phase === "row"
            anchors.fill: parent
            contentHeight: column.implicitHeight + 32
            clip: true
            Column {
                id: column
                x: 12
                width: parent.width - 24
                spacing: 12
                TarnSection {
                    width: parent.width
                    footer: page.t("app.admin.queues_pause_hint")
                    TarnSwitchRow {
                        objectName: "admin-queue-enabled"
                        width: parent ? parent.width : 0
                        title: page.t("app.admin.queues_takes_calls")
                        subtitle: st.live ? page.t("app.admin.queues_waiting", {n: st.waiting}) : ""
                        value: st.enabled
                        enabled: st.canToggle
                        Accessible.name: title
                        onChanged: (v) => st.setEnabled(v)
                    }
                }
                TarnSection {
                    width: parent.width
                    header: page.t("app.admin.queues_agents_summary", {"in": st.inCount, total: st.total})
                    TarnListTile {
                        visible: st.total === 0
                        width: parent ? parent.width : 0
                        title: page.t("app.admin.queues_no_agents")
                    }
                    Repeater {
                        model: st.agents
                        delegate: TarnListTile {
                            id: agent
                            required property string extensionId
                            required property string agentName
                            required property string agentNumber
                            required property string stateKey
                            required property string tone
                            required property bool loggedIn
                            required property bool paused
                            required property bool busy
                            objectName: "admin-agent-" + extensionId
                            width: parent ? parent.width : 0
                            title: agentName
                            subtitle: agentNumber
                            Accessible.name: agentName + ", " + agentNumber + ", " + page.t(stateKey)
                            leading: Component { TarnAvatar { name: agent.agentName; size: 32 } }
                            trailing: Component {
                                Row {
                                    spacing: 6
                                    TarnStatusPill {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: page.t(agent.stateKey)
                                        tone: agent.tone
                                    }
                                    TarnSpinner {
                                        visible: st.canMonitor && agent.busy
                                        width: 20; height: 20
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    TarnButton {
                                        objectName: "admin-agent-pause-" + agent.extensionId
                                        visible: st.canMonitor && !agent.busy && agent.loggedIn
                                        size: "small"
                                        variant: "ghost"
                                        label: agent.paused ? page.t("app.admin.agent_resume") : page.t("app.admin.agent_pause")
                                        Accessible.name: label + ", " + agent.agentName
                                        onClicked: st.togglePause(agent.extensionId)
                                    }
                                    TarnButton {
                                        objectName: "admin-agent-login-" + agent.extensionId
                                        visible: st.canMonitor && !agent.busy
                                        size: "small"
                                        variant: "ghost"
                                        label: agent.loggedIn ? page.t("app.admin.agent_log_out") : page.t("app.admin.agent_log_in")
                                        Accessible.name: label + ", " + agent.agentName
                                        onClicked: st.toggleLogin(agent.extensionId)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    RoutingConfirm { state: st }
}
