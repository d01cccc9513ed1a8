pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// One decoration under a message's body, by its kind: only the matching view shows (each gets
// its map only when it is the one). Taps go to the bubble.
Column {
    id: slot
    property var deco: ({})
    property string messageId: ""
    // The widest the decoration may be: the widest bubble's inner width, not this bubble's.
    property real maxWidth: 300
    signal openLink(string url)
    signal vote(int index)
    signal closePoll()
    signal openThread()
    signal retry()
    signal joinCall(string callId)
    property int rev: ShellServices.textRevision
    function of(kind: string): var { return slot.deco.kind === kind ? slot.deco : ({}) }

    MessageTags {
        visible: slot.deco.kind === "tags"
        width: Math.min(implicitWidth, slot.maxWidth)
        deco: slot.of("tags")
        tr: Texts.t
    }
    LinkPreviewCard {
        visible: slot.deco.kind === "preview"
        width: Math.min(implicitWidth, slot.maxWidth)
        deco: slot.of("preview")
        onOpenLink: url => slot.openLink(url)
    }
    PollCard {
        visible: slot.deco.kind === "poll"
        width: Math.min(implicitWidth, slot.maxWidth)
        deco: slot.of("poll")
        onVote: index => slot.vote(index)
        onClosePoll: slot.closePoll()
    }
    CallCard {
        visible: slot.deco.kind === "call"
        width: Math.min(implicitWidth, slot.maxWidth)
        deco: slot.of("call")
        onJoin: slot.joinCall(slot.deco.id || "")
    }
    TaskList {
        visible: slot.deco.kind === "tasks"
        width: Math.min(implicitWidth, slot.maxWidth)
        deco: slot.of("tasks")
        tr: Texts.t
        onOpenTask: url => slot.openLink(url)
    }
    ThreadLine {
        visible: slot.deco.kind === "thread"
        width: Math.min(implicitWidth, slot.maxWidth)
        deco: slot.of("thread")
        messageId: slot.deco.kind === "thread" ? slot.messageId : ""
        onOpen: slot.openThread()
    }
    TarnButton {
        visible: slot.deco.kind === "retry"
        objectName: visible ? "chat-retry-" + slot.messageId : ""
        variant: "ghost"; size: "small"
        label: Texts.t("app.convo.retry")
        onClicked: slot.retry()
    }
}
