pragma ComponentBehavior: Bound
import QtQuick

// The decorations under a message's body, in the order the bubble's map lists them.
Column {
    id: list
    property var decorations: []
    property string messageId: ""
    property real maxWidth: 300
    signal openLink(string url)
    signal vote(int index)
    signal closePoll()
    signal openThread()
    signal retry()
    signal joinCall(string callId)
    spacing: 4
    Repeater {
        model: list.decorations
        delegate: DecorationView {
            required property var modelData
            maxWidth: list.maxWidth
            deco: modelData
            messageId: list.messageId
            onOpenLink: url => list.openLink(url)
            onVote: index => list.vote(index)
            onClosePoll: list.closePoll()
            onOpenThread: list.openThread()
            onRetry: list.retry()
            onJoinCall: callId => list.joinCall(callId)
        }
    }
}
