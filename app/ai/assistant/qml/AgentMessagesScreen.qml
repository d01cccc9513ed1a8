pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Ai
import Tarn.Design

// Route "/settings/agent-messages": the messages AI agents took for the user on calls, in the
// server's order. A tap on an unread one marks it read; a read one does nothing.
SimplePage {
    id: page
    objectName: "agent-messages-page"
    property var route
    title: Texts.t("app.agentmsg.title")

    AgentMessagesState {
        id: messages
        onNotice: (key) => TarnItems.showToast(page.parent, Texts.t(key), {})
    }
    Component.onCompleted: messages.start()

    TarnSpinner {
        objectName: "agent-messages-loading"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: messages.loading
    }
    TarnErrorPanel {
        width: parent.width
        height: visible ? 240 : 0
        visible: messages.failed
        panelKey: "agent-messages-failed"
        retryKey: "agent-messages-retry"
        message: Texts.t("app.agentmsg.load_failed")
        canRetry: messages.canRetry
        retryLabel: Texts.t("app.panels.retry")
        onRetry: messages.retry()
    }
    TarnEmptyState {
        objectName: "agent-messages-empty"
        visible: !messages.loading && !messages.failed && messages.count === 0
        width: parent.width
        height: visible ? 240 : 0
        icon: TarnIcons.inbox
        title: Texts.t("app.agentmsg.empty_title")
        message: Texts.t("app.agentmsg.empty")
    }
    TarnSection {
        objectName: "agent-messages"
        width: parent.width
        visible: !messages.failed && messages.count > 0
        Repeater {
            model: messages.rows
            delegate: TarnListTile {
                id: row
                required property string messageId
                required property string messageTitle
                required property string messageDetail
                required property bool unread
                objectName: "agent-message-" + row.messageId
                width: parent ? parent.width : 0
                tappable: row.unread
                title: row.messageTitle
                subtitle: row.messageDetail
                leading: Component {
                    TarnIcon {
                        code: row.unread ? TarnIcons.message : TarnIcons.check
                        size: 24
                        color: row.unread ? TarnTokens.accent : TarnTokens.textTertiary
                    }
                }
                onTapped: messages.markRead(row.messageId)
            }
        }
    }
}
