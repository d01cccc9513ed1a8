import QtQuick
import Tarn

// The home shell's status strip, between the header and the section: the one condition that
// matters most right now (the network state), and below it the outbox's line while writes wait
// or failed, and an optional update offer with "update" and "later". With none of them the
// strip takes no space.
Item {
    id: strip
    objectName: "shell-status-strip"
    readonly property int rev: Shell.textRevision
    readonly property string itemId: Shell.netState === "offline" || Shell.netState === "reconnecting" ? Shell.netState : ""
    readonly property var outbox: Shell.outbox
    readonly property int outboxCount: outbox ? outbox.waiting + outbox.failed : 0
    readonly property bool offer: Shell.optionalUpdate
    readonly property real outboxBottom: (itemId !== "" ? line.height : 0) + (outboxCount > 0 ? outboxLine.height + 8 : 0)
    visible: itemId !== "" || outboxCount > 0 || offer
    height: outboxBottom + (offer ? offerLine.height + 8 : 0)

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

    Row {
        id: offerLine
        objectName: "update-offer"
        visible: strip.offer
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: strip.outboxBottom + 4
        spacing: 8
        TarnLabel {
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            text: Shell.updateVersion !== ""
                  ? Shell.text("app.update.available", strip.rev, {version: Shell.updateVersion})
                  : Shell.text("app.update.available_any", strip.rev)
        }
        TarnButton {
            objectName: "update-offer-now"
            visible: Shell.updateUrl !== ""
            size: "small"
            label: Shell.text("app.update.now", strip.rev)
            onClicked: Shell.openUpdateLink()
        }
        TarnButton {
            objectName: "update-offer-later"
            size: "small"
            variant: "secondary"
            label: Shell.text("app.update.later", strip.rev)
            onClicked: Shell.snoozeUpdate()
        }
    }
}
