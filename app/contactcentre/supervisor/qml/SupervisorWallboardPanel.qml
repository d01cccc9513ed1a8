pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contactcentre
import Tarn.Design

// The wallboard: a large-print card per queue (waiting, longest wait, agents, service level);
// the screen stays awake while it is shown.
Item {
    id: panel
    objectName: "supervisor-view-wallboard"

    WallboardPanelState {
        id: st
        objectName: "supervisor-wallboard-state"
    }
    Component.onCompleted: st.start()

    TarnErrorPanel {
        visible: st.provisionedOnly || (!st.hasData && st.failed)
        anchors.fill: parent
        message: Texts.t(st.provisionedOnly ? "app.panels.sign_in_needed" : "app.panels.load_failed")
        canRetry: !st.provisionedOnly
        retryLabel: Texts.t("app.panels.retry")
        onRetry: st.retry()
    }
    TarnSkeletonList {
        visible: !st.provisionedOnly && !st.hasData && !st.failed
        width: parent.width
        rowCount: 4
        semanticsLabel: Texts.t("app.polish.loading")
    }
    Flickable {
        id: flick
        objectName: "wall-list"
        visible: !st.provisionedOnly && st.hasData
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        Column {
            id: column
            x: 16; y: 8; width: flick.width - 32
            spacing: 12
            TarnNotice {
                objectName: "wall-live-off"
                visible: !st.live
                width: parent.width
                tone: "warning"
                message: Texts.t("app.supervisor.live_off")
            }
            TarnLabel {
                objectName: "wall-sla-off"
                visible: st.slaOff
                width: parent.width
                wrapMode: Text.Wrap
                text: Texts.t("app.supervisor.wall_sla_off")
                color: TarnTokens.textSecondary
            }
            TarnEmptyState {
                objectName: "wall-empty"
                visible: st.queueCount === 0
                width: parent.width
                icon: TarnIcons.people
                title: Texts.t("app.supervisor.empty")
            }
            Repeater {
                model: st.cards
                delegate: Column {
                    id: card
                    required property string queueId
                    required property string heading
                    required property int waiting
                    required property string longest
                    required property int loggedIn
                    required property int agents
                    required property string sla
                    required property string slaTone
                    required property string countsLine
                    required property bool noneLine
                    objectName: "wall-queue-" + card.queueId
                    width: column.width
                    spacing: 8
                    TarnSectionHeading {
                        width: parent.width
                        text: card.heading
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    TarnStatGrid {
                        width: parent.width
                        TarnStatTile {
                            objectName: "wall-waiting-" + card.queueId
                            label: Texts.t("app.supervisor.wall_waiting")
                            value: String(card.waiting)
                            tone: card.waiting >= 1 ? "busy" : ""
                        }
                        TarnStatTile {
                            objectName: "wall-longest-" + card.queueId
                            label: Texts.t("app.supervisor.wall_longest")
                            value: card.longest
                        }
                        TarnStatTile {
                            objectName: "wall-agents-" + card.queueId
                            label: Texts.t("app.supervisor.wall_agents")
                            value: Texts.t("app.supervisor.wall_agents_value", { "loggedIn": card.loggedIn, "total": card.agents })
                        }
                        TarnStatTile {
                            objectName: "wall-sla-" + card.queueId
                            label: Texts.t("app.supervisor.wall_sla")
                            value: card.sla
                            tone: card.slaTone
                        }
                    }
                    TarnLabel {
                        objectName: "wall-counts-" + card.queueId
                        visible: card.countsLine !== ""
                        width: parent.width
                        text: card.countsLine
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                    }
                    TarnLabel {
                        objectName: "wall-none-" + card.queueId
                        visible: card.noneLine
                        width: parent.width
                        text: Texts.t("app.supervisor.wall_none")
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                    }
                }
            }
        }
    }
}
