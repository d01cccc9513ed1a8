import QtQuick
import Tarn

// The home shell's status strip, between the header and the section: the one condition that
// matters most right now (the network state), and below it the outbox's line while writes wait
// or failed. With neither the strip takes no space.
Item {
    id: strip
    objectName: "shell-status-strip"
    readonly property int rev: Shell.textRevision
    readonly property string itemId: Shell.netState === "offline" || Shell.netState === "reconnecting" ? Shell.netState : ""
    readonly property var outbox: Shell.outbox
    readonly property int outboxCount: outbox ? outbox.waiting + outbox.failed : 0
    visible: itemId !== "" || outboxCount > 0
    height: (itemId !== "" ? line.height : 0) + (outboxCount > 0 ? outboxLine.height + 8 : 0)

    TarnStatusStrip {
        id: line
        objectName: "status-strip-" + strip.itemId
        visible: strip.itemId !== ""
        width: strip.width
        severity: "warning"
        message: strip.itemId !== "" ? Shell.text("app.netstate." + strip.itemId, strip.rev) : ""
        hint: Shell.text("app.netstate.strip_hint", strip.rev)
        tappable: true
        onTapped: Shell.push("/readiness")
    }

    OutboxStatusLine {
        id: outboxLine
        visible: strip.outboxCount > 0
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: (strip.itemId !== "" ? line.height : 0) + 4
        messageId: "all"
        failed: strip.outbox !== null && strip.outbox.failed > 0
        text: !strip.outbox ? ""
            : failed ? Shell.text("app.netstate.outbox_failed", strip.rev, {count: strip.outbox.failed})
            : Shell.text("app.netstate.outbox_waiting", strip.rev, {count: strip.outbox.waiting})
        onRetry: strip.outbox.retryFailed()
    }
}
