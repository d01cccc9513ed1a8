pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contactcentre
import Tarn.Design
import Tarn.Registry

// The queues panel: the ring-group button, then the panel's state (sign-in needed, load failed
// with retry, loading rows) or the live picture: lead, live-off and offline notices, the message
// line, and per queue its header, agents (pill, log in or out, pause or resume), waiting row and
// answered calls (listen, whisper, barge; the monitor box on the user's own).
Item {
    id: panel
    objectName: "supervisor-view-queues"

    QueuesPanelState {
        id: st
        objectName: "supervisor-queues-state"
    }
    Component.onCompleted: st.start()

    Item {
        id: head
        width: parent.width; height: 48
        TarnButton {
            objectName: "open-ring-group-stats"
            anchors.right: parent.right; anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            size: "small"
            variant: "secondary"
            label: Texts.t("app.supervisor.rg_open")
            onClicked: ShellServices.router.push("/supervisor/ring-groups")
        }
    }

    TarnErrorPanel {
        visible: st.provisionedOnly || (!st.hasData && st.failed)
        y: head.height
        width: parent.width; height: parent.height - head.height
        message: Texts.t(st.provisionedOnly ? "app.panels.sign_in_needed" : "app.panels.load_failed")
        canRetry: !st.provisionedOnly
        retryLabel: Texts.t("app.panels.retry")
        onRetry: st.retry()
    }
    TarnSkeletonList {
        objectName: "supervisor-loading"
        visible: !st.provisionedOnly && !st.hasData && !st.failed
        y: head.height
        width: parent.width
        rowCount: 6
        semanticsLabel: Texts.t("app.polish.loading")
    }

    Flickable {
        id: flick
        objectName: "supervisor-queues-list"
        visible: !st.provisionedOnly && st.hasData
        y: head.height
        width: parent.width; height: parent.height - head.height
        contentHeight: column.implicitHeight + 32
        clip: true
        Column {
            id: column
            x: 16; width: flick.width - 32
            spacing: 8
            TarnLabel {
                width: parent.width
                text: Texts.t("app.supervisor.lead")
                color: TarnTokens.textSecondary
                wrapMode: Text.Wrap
            }
            TarnNotice {
                objectName: "supervisor-live-off"
                visible: st.hasData && !st.live
                width: parent.width
                tone: "warning"
                message: Texts.t("app.supervisor.live_off")
            }
            TarnNotice {
                objectName: "supervisor-offline"
                visible: st.offline
                width: parent.width
                tone: "warning"
                message: Texts.t("app.supervisor.offline", { "time": st.offlineSince })
            }
            TarnNotice {
                objectName: st.messageIsError ? "supervisor-error" : "supervisor-notice"
                visible: st.message !== ""
                width: parent.width
                tone: st.messageIsError ? "danger" : "success"
                message: st.message
            }
            TarnEmptyState {
                objectName: "supervisor-empty"
                visible: st.queueCount === 0
                width: parent.width
                icon: TarnIcons.people
                title: Texts.t("app.supervisor.empty")
            }
            Repeater {
                model: st.rows
                delegate: Item {
                    id: row
                    required property string rowKey
                    required property string kind
                    required property string queueId
                    required property string itemId
                    required property string title
                    required property string subtitle
                    required property string stateKey
                    required property string tone
                    required property bool loggedIn
                    required property bool paused
                    required property bool showPause
                    required property double sinceMs
                    required property string mode
                    required property bool connected
                    required property int level
                    width: column.width
                    implicitHeight: body.implicitHeight
                    height: implicitHeight

                    Column {
                        id: body
                        width: parent.width
                        spacing: 4
                        // A queue's header.
                        TarnSectionHeading {
                            objectName: "supervisor-queue-" + row.queueId
                            visible: row.kind === "queue"
                            width: parent.width
                            text: row.title
                            trailingText: row.subtitle
                            Accessible.role: Accessible.Heading
                            Accessible.name: row.title + (row.subtitle !== "" ? ", " + row.subtitle : "")
                        }
                        TarnListTile {
                            visible: row.kind === "noAgents" || row.kind === "noCalls"
                            objectName: row.kind === "noCalls" ? "supervisor-no-calls-" + row.queueId : ""
                            width: parent.width
                            title: row.title
                            leading: Component { TarnIcon { code: TarnIcons.people; color: TarnTokens.textSecondary } }
                            Accessible.name: row.title
                        }
                        TarnListTile {
                            visible: row.kind === "waiting"
                            objectName: row.kind === "waiting" ? "supervisor-waiting-" + row.queueId : ""
                            width: parent.width
                            title: row.title
                            subtitle: row.subtitle
                            leading: Component {
                                TarnIcon {
                                    code: TarnIcons.clock
                                    color: row.tone === "busy" ? TarnTokens.danger : TarnTokens.textSecondary
                                }
                            }
                            Accessible.name: row.title + (row.subtitle !== "" ? ", " + row.subtitle : "")
                        }
                        // An agent.
                        Column {
                            visible: row.kind === "agent"
                            width: parent.width
                            spacing: 4
                            TarnListTile {
                                objectName: row.kind === "agent" ? "supervisor-agent-" + row.itemId : ""
                                width: parent.width
                                title: row.title
                                subtitle: row.subtitle
                                leading: Component { TarnAvatar { name: row.title; size: 36 } }
                                trailing: Component {
                                    TarnStatusPill {
                                        objectName: "supervisor-agent-state-" + row.itemId
                                        text: Texts.t("app.supervisor_area." + row.stateKey)
                                        tone: row.tone
                                    }
                                }
                                Accessible.name: row.title + ", " + row.subtitle + ", "
                                    + Texts.t("app.supervisor_area." + row.stateKey)
                            }
                            Flow {
                                visible: row.kind === "agent"
                                width: parent.width
                                leftPadding: 52
                                spacing: 8
                                TarnButton {
                                    objectName: "supervisor-login-" + row.itemId
                                    variant: "secondary"; size: "small"
                                    label: Texts.t(row.loggedIn ? "app.supervisor_area.agent_log_out"
                                                                : "app.supervisor_area.agent_log_in")
                                    enabled: st.busyAgent === ""
                                    loading: st.busyAgent === row.itemId
                                    onClicked: st.toggleLogin(row.itemId)
                                }
                                TarnButton {
                                    objectName: "supervisor-pause-" + row.itemId
                                    visible: row.showPause
                                    variant: "secondary"; size: "small"
                                    label: Texts.t(row.paused ? "app.supervisor_area.agent_resume"
                                                              : "app.supervisor_area.agent_pause")
                                    enabled: st.busyAgent === ""
                                    onClicked: st.togglePause(row.itemId)
                                }
                            }
                        }
                        // An answered call.
                        Column {
                            visible: row.kind === "call"
                            width: parent.width
                            spacing: 6
                            TarnListTile {
                                objectName: row.kind === "call" ? "supervisor-call-" + row.itemId : ""
                                width: parent.width
                                title: row.title
                                subtitle: Texts.t("app.supervisor.elapsed", { "time": st.nowMs >= 0 ? st.elapsed(row.sinceMs) : "" })
                                leading: Component { TarnIcon { code: TarnIcons.phoneCall; color: TarnTokens.success } }
                                Accessible.name: row.title + ", " + subtitle
                            }
                            TarnLabel {
                                objectName: "supervisor-other-" + row.itemId
                                visible: row.kind === "call" && row.stateKey === "other"
                                leftPadding: 52
                                text: Texts.t("app.supervisor.supervised_other")
                                color: TarnTokens.textSecondary
                            }
                            TarnLabel {
                                objectName: "supervisor-mine-" + row.itemId
                                visible: row.kind === "call" && row.stateKey === "mine"
                                leftPadding: 52
                                text: Texts.t("app.supervisor.supervised_by_you")
                                color: TarnTokens.textSecondary
                            }
                            SupervisorMonitorBox {
                                visible: row.kind === "call" && row.stateKey === "mine"
                                x: 52; width: Math.min(360, parent.width - 52)
                                mode: row.mode
                                connected: row.connected
                                level: row.level
                            }
                            Flow {
                                visible: row.kind === "call" && row.stateKey !== "other"
                                width: parent.width
                                leftPadding: 52
                                spacing: 8
                                Repeater {
                                    model: ["listen", "whisper", "barge"]
                                    delegate: TarnButton {
                                        id: modeButton
                                        required property string modelData
                                        objectName: "supervisor-" + modeButton.modelData + "-" + row.itemId
                                        size: "small"
                                        variant: row.stateKey === "mine" && row.mode === modeButton.modelData
                                            ? "primary" : "secondary"
                                        label: Texts.t("app.supervisor.mode_" + modeButton.modelData)
                                        enabled: st.busyCall === ""
                                        onClicked: st.monitor(row.itemId, modeButton.modelData)
                                    }
                                }
                            }
                        }
                    }
                }
            }
            TarnLabel {
                visible: st.queueCount > 0
                width: parent.width
                wrapMode: Text.Wrap
                text: Texts.t("app.supervisor.mode_hint")
                color: TarnTokens.textSecondary
            }
        }
    }
}
