pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// The open thread beside the room's messages: its head (follow, summary, close), its replies and
// its own composer, with the choice to post the reply in the room too.
Rectangle {
    id: threadPanel
    required property ChatRoomScreenState screen
    property int rev: 0
    // Whether the thread's summary may be asked for (the server's AI assists).
    property bool summaryOffered: false
    signal actionsAsked(string id)
    signal summaryAsked()
    // A reply that could not be sent goes back into the field.
    function takeBack(text) { threadComposer.text = text }
    function send() {
        if (threadPanel.screen.shownThread.send(threadComposer.text)) threadComposer.text = ""
    }
    objectName: "chat-thread-panel"
    visible: threadPanel.screen.shownThread.rootId !== ""
    color: TarnTokens.background
    Rectangle { width: 1; height: parent.height; color: TarnTokens.border }
    Item {
        id: threadHead
        width: parent.width; height: 48
        TarnLabel { x: 16; anchors.verticalCenter: parent.verticalCenter; textStyle: "headline"; text: Texts.t("app.chat.thread") }
        TarnButton {
            id: threadFollow
            objectName: "chat-thread-follow"
            visible: threadPanel.screen.shownThread.loaded
            anchors.right: threadSummarise.visible ? threadSummarise.left : threadClose.left
            anchors.rightMargin: 4; anchors.verticalCenter: parent.verticalCenter
            variant: "ghost"; size: "small"
            label: Texts.t(threadPanel.screen.shownThread.following ? "app.chat_collab.thread_unfollow" : "app.chat_collab.thread_follow")
            onClicked: threadPanel.screen.shownThread.toggleFollow()
        }
        // The thread's AI summary, once it has a reply.
        TarnIconButton {
            id: threadSummarise
            objectName: "chat-thread-summarise"
            visible: threadPanel.summaryOffered && threadList.count > 1
            anchors.right: threadClose.left; anchors.rightMargin: 4; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.information
            tooltip: Texts.t("app.chat_collab.ai_summary_thread")
            onClicked: threadPanel.summaryAsked()
        }
        TarnIconButton {
            id: threadClose
            objectName: "chat-thread-close"
            anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.close
            tooltip: Texts.t("app.chat.cancel")
            onClicked: threadPanel.screen.shownThread.close()
        }
    }
    ListView {
        id: threadList
        objectName: "chat-thread-list"
        anchors { top: threadHead.bottom; left: parent.left; right: parent.right; bottom: threadComposer.top }
        clip: true
        model: threadPanel.screen.shownThread.rows
        delegate: ChatMessageRow {
            groupLike: true
            rev: threadPanel.rev
            onActions: (id) => threadPanel.actionsAsked(id)
            onReactionTapped: (id, emoji) => threadPanel.screen.actions.toggleReaction(id, emoji)
        }
    }
    ComposerBar {
        id: threadComposer
        objectName: "chat-thread-composer"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        fieldKey: "chat-thread-body"
        sendKey: "chat-thread-send"
        maxLines: 5
        hint: Texts.t("app.chat.composer_hint")
        canSend: threadPanel.screen.composer.sendable(threadComposer.text)
        sendLabel: Texts.t("app.chat.send")
        onSend: threadPanel.send()
        onFieldKeyPressed: (event) => {
            if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && !(event.modifiers & Qt.ShiftModifier)) {
                event.accepted = true
                threadPanel.send()
            }
        }
        TarnSwitchRow {
            id: threadAlso
            objectName: "chat-thread-also"
            visible: threadPanel.screen.shownThread.alsoOffered
            width: parent.width
            title: Texts.t("app.chat_collab.thread_also_in_room")
            value: threadPanel.screen.shownThread.alsoInRoom
            onChanged: (value) => threadPanel.screen.shownThread.alsoInRoom = value
        }
    }
}
