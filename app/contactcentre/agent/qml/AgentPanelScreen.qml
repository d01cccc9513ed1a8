pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contactcentre
import Tarn.Design

// Route "/agent": the agent's own queue state. The status-out banner, then log in and out for
// all queues and one card per queue (state, pause, figures, waiting callers, its own log-in).
// The state object decides; this page shows its keys and calls its commands.
SimplePage {
    id: page
    objectName: "agent-panel"
    property var route
    title: Texts.t("app.agent.title")

    AgentPanelState {
        id: st
        onToast: (text, key) => TarnItems.showToast(page, text, { "key": key })
    }
    Component.onCompleted: st.start()

    TarnErrorPanel {
        objectName: st.provisionedOnly ? "agent-sign-in-needed" : "agent-failed"
        visible: st.provisionedOnly || (!st.hasStatus && st.failed)
        width: parent.width
        message: Texts.t(st.provisionedOnly ? "app.panels.sign_in_needed" : "app.panels.load_failed")
        canRetry: !st.provisionedOnly
        retryLabel: Texts.t("app.panels.retry")
        retryKey: "agent-retry"
        onRetry: st.retry()
    }
    TarnSpinner {
        objectName: "agent-loading"
        visible: !st.provisionedOnly && !st.hasStatus && !st.failed
        width: 20
        height: 20
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.name: Texts.t("app.polish.loading")
    }
    Column {
        id: content
        visible: !st.provisionedOnly && st.hasStatus
        width: parent.width
        spacing: 12
        TarnLabel {
            width: parent.width
            text: Texts.t("app.agent.lead")
            color: TarnTokens.textSecondary
            wrapMode: Text.Wrap
        }
        TarnNotice {
            objectName: "agent-offline"
            visible: st.offline
            width: parent.width
            tone: "warning"
            message: Texts.t("app.agent.offline")
        }
        TarnNotice {
            objectName: "agent-status-out"
            visible: st.statusOut
            width: parent.width
            tone: "warning"
            message: Texts.t("app.agent.status_out")
        }
        // For users who may place calls and belong to a queue; made when first shown.
        TarnPartSlot {
            active: st.previewShown
            fillsWidth: true
            width: parent.width
            sourceComponent: Component { PreviewDialCard {} }
        }
        TarnNotice {
            objectName: "agent-notice"
            visible: st.noticeKey !== ""
            width: parent.width
            tone: st.noticeIsError ? "danger" : "success"
            message: st.noticeKey !== "" ? Texts.t(st.noticeKey) : ""
        }
        Flow {
            visible: st.queueCount > 0
            width: parent.width
            spacing: 8
            TarnButton {
                objectName: "agent-login-all"
                label: Texts.t("app.agent.log_in_all")
                enabled: !st.busy
                onClicked: st.logInAll()
            }
            TarnButton {
                objectName: "agent-logout-all"
                variant: "secondary"
                label: Texts.t("app.agent.log_out_all")
                enabled: !st.busy
                onClicked: st.logOutAll()
            }
        }
        TarnEmptyState {
            objectName: "agent-empty"
            visible: st.queueCount === 0
            width: parent.width
            icon: TarnIcons.people
            title: Texts.t("app.agent.empty")
        }
        Repeater {
            model: st.queues
            delegate: TarnCard {
                id: card
                required property string queueId
                required property string queueTitle
                required property string stateKey
                required property string pausedKey
                required property var pausedArgs
                required property var agentsArgs
                required property bool todayShown
                required property var todayArgs
                required property string waitingKey
                required property var waitingArgs
                required property var callers
                required property bool loggedIn
                objectName: "agent-queue-" + card.queueId
                width: content.width
                Accessible.role: Accessible.Grouping
                Accessible.name: card.queueTitle + ", " + Texts.t(card.stateKey)
                    + (card.pausedKey !== "" ? ", " + Texts.t(card.pausedKey, card.pausedArgs) : "")
                    + ", " + Texts.t(card.waitingKey, card.waitingArgs)
                Column {
                    width: parent.width
                    spacing: 4
                    TarnLabel {
                        width: parent.width
                        text: card.queueTitle
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    TarnLabel {
                        objectName: "agent-state-" + card.queueId
                        text: Texts.t(card.stateKey)
                        color: TarnTokens.textSecondary
                    }
                    TarnLabel {
                        objectName: "agent-paused-" + card.queueId
                        visible: card.pausedKey !== ""
                        width: parent.width
                        text: card.pausedKey !== "" ? Texts.t(card.pausedKey, card.pausedArgs) : ""
                        color: TarnTokens.danger
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    TarnLabel {
                        text: Texts.t("app.agent.agents_available", card.agentsArgs)
                        color: TarnTokens.textSecondary
                    }
                    TarnLabel {
                        objectName: "agent-today-" + card.queueId
                        visible: card.todayShown
                        text: card.todayShown ? Texts.t("app.agent.today_stats", card.todayArgs) : ""
                        color: TarnTokens.textSecondary
                    }
                    TarnLabel {
                        objectName: "agent-waiting-" + card.queueId
                        text: Texts.t(card.waitingKey, card.waitingArgs)
                    }
                    Repeater {
                        model: card.callers
                        TarnLabel {
                            required property string modelData
                            width: parent ? parent.width : 0
                            text: modelData
                            elide: Text.ElideRight
                        }
                    }
                    TarnButton {
                        objectName: "agent-login-" + card.queueId
                        variant: "secondary"
                        size: "small"
                        label: Texts.t(card.loggedIn ? "app.agent.log_out" : "app.agent.log_in")
                        enabled: !st.busy
                        Accessible.name: label + ", " + card.queueTitle
                        onClicked: st.toggleQueue(card.queueId)
                    }
                }
            }
        }
    }
}
