pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Notify

// Route "/settings/flow-notifications": what the server's flows told the user and the approvals
// they wait for, in the server's order. A tap on an unread notice marks it read; an open approval
// takes an answer (with a comment where allowed). Pull down to load the list again.
SimplePage {
    id: page
    objectName: "flow-notifications-page"
    property var route
    title: Texts.t("app.flownotify.title")
    refreshKey: "flow-notifications-refresh"
    onRefreshRequested: flows.reload()

    FlowNotificationsState {
        id: flows
        onChanged: if (!flows.loading) page.refreshDone()
        onNotice: (key) => TarnItems.showToast(page.parent, Texts.t(key), {})
    }
    Component.onCompleted: flows.start()

    TarnSpinner {
        objectName: "flow-notifications-loading"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: flows.loading
        Accessible.name: Texts.t("app.polish.loading")
    }
    TarnErrorPanel {
        width: parent.width
        height: visible ? 240 : 0
        visible: flows.failed
        panelKey: "flow-notifications-failed"
        retryKey: "flow-notifications-retry"
        message: Texts.t("app.flownotify.load_failed")
        canRetry: flows.canRetry
        retryLabel: Texts.t("app.panels.retry")
        onRetry: flows.reload()
    }
    TarnEmptyState {
        objectName: "flow-notifications-empty"
        visible: !flows.loading && !flows.failed && flows.count === 0
        width: parent.width
        height: visible ? 240 : 0
        icon: TarnIcons.bell
        title: Texts.t("app.flownotify.empty")
        message: ""
    }
    Column {
        objectName: "flow-notifications"
        width: parent.width
        spacing: 12
        visible: !flows.failed && flows.count > 0
        Repeater {
            model: flows.rows
            delegate: Rectangle {
                id: card
                required property string notificationId
                required property string cardTitle
                required property string meta
                required property string message
                required property bool unread
                required property bool open
                required property bool allowComment
                required property string closes
                required property var buttons
                required property string stateLine
                required property bool tappable
                required property bool busy
                objectName: "flow-notification-" + card.notificationId
                width: parent ? parent.width : 0
                height: body.implicitHeight + 32
                radius: 16
                color: area.containsMouse && card.tappable ? TarnTokens.alpha(TarnTokens.textPrimary, 0.04) : TarnTokens.surface
                border.width: 1
                border.color: card.unread ? TarnTokens.accent : TarnTokens.border
                Behavior on border.color { ColorAnimation { duration: 200 } }
                activeFocusOnTab: card.tappable
                Accessible.role: card.tappable ? Accessible.Button : Accessible.ListItem
                Accessible.name: card.cardTitle + ". " + card.meta + (card.message !== "" ? ". " + card.message : "")
                    + (card.stateLine !== "" ? ". " + card.stateLine : "")
                Accessible.onPressAction: if (card.tappable) flows.markRead(card.notificationId)
                Keys.onPressed: (e) => {
                    if (card.tappable && TarnFocus.activates(e.key)) {
                        e.accepted = true
                        flows.markRead(card.notificationId)
                    }
                }
                TarnFocusRing { target: card; radius: 16 }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: card.tappable
                    cursorShape: card.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
                    onClicked: flows.markRead(card.notificationId)
                }
                Column {
                    id: body
                    x: 16; y: 16
                    width: card.width - 32
                    TarnLabel {
                        width: parent.width
                        text: card.cardTitle
                        textStyle: "title"
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    Item { width: 1; height: 2 }
                    TarnLabel {
                        objectName: "flow-notification-meta-" + card.notificationId
                        width: parent.width
                        text: card.meta
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    Item { width: 1; height: 8; visible: card.message !== "" }
                    TarnLabel {
                        width: parent.width
                        visible: card.message !== ""
                        text: card.message
                        textStyle: "body"
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    Item { width: 1; height: 8; visible: card.open }
                    TarnLabel {
                        width: parent.width
                        visible: card.open
                        text: card.closes
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                        textFormat: Text.PlainText
                    }
                    Item { width: 1; height: 8; visible: comment.visible }
                    TarnTextField {
                        id: comment
                        objectName: "flow-notification-comment-" + card.notificationId
                        width: parent.width
                        visible: card.open && card.allowComment
                        enabled: !card.busy
                        label: Texts.t("app.flownotify.comment")
                        inputKey: "flow-notification-comment-input-" + card.notificationId
                        maxLines: 3
                        maxLength: 500
                        onEdited: (value) => comment.text = value
                    }
                    Item { width: 1; height: 8; visible: card.open }
                    Flow {
                        width: parent.width
                        visible: card.open
                        spacing: 8
                        Repeater {
                            model: card.buttons
                            delegate: TarnButton {
                                id: answerButton
                                required property var modelData
                                objectName: "flow-answer-" + card.notificationId + "-" + answerButton.modelData.id
                                label: answerButton.modelData.label
                                size: "small"
                                variant: answerButton.modelData.primary ? "primary" : "secondary"
                                enabled: !card.busy
                                loading: card.busy && answerButton.modelData.primary
                                onClicked: flows.answer(card.notificationId, answerButton.modelData.id,
                                                        comment.visible ? comment.text : "")
                            }
                        }
                    }
                    Item { width: 1; height: 8; visible: card.stateLine !== "" }
                    TarnLabel {
                        objectName: "flow-notification-state-" + card.notificationId
                        width: parent.width
                        visible: card.stateLine !== ""
                        text: card.stateLine
                        textStyle: "label"
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
