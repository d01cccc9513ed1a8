import QtQuick
import Tarn.Core
import Tarn.Design
import Tarn.Platform
import Tarn.Shell

// The home shell's status strip, between the header and the section: the one condition that
// matters most right now on this tab (network, phone line, office, update), and below it the
// outbox's line while writes wait or failed. With neither the strip takes no space.
Item {
    id: strip
    objectName: "shell-status-strip"
    property string place: ""
    readonly property int rev: Shell.texts.textRevision
    ScreenStateHost { id: host; screen: "StatusStrip"; config: ({place: strip.place}) }
    readonly property var item: host.state
    readonly property string itemId: item ? item.itemId : ""
    readonly property var outbox: Shell.status.outbox
    readonly property int outboxCount: outbox ? outbox.waiting + outbox.failed : 0
    visible: itemId !== "" || outboxCount > 0
    height: (itemId !== "" ? line.height : 0) + (outboxCount > 0 ? outboxLine.height + 8 : 0)

    TarnStatusStrip {
        id: line
        objectName: "status-strip-" + strip.itemId
        visible: strip.itemId !== ""
        width: strip.width
        severity: strip.item && strip.item.severity !== "" ? strip.item.severity : "info"
        message: strip.item ? strip.item.titleKeys.map(k => Texts.t(k)).join(" · ") : ""
        actionLabel: strip.item ? Texts.t(strip.item.actionKey) : ""
        hint: strip.item ? Texts.t(strip.item.detailKey) : ""
        tappable: strip.item !== null && strip.item.tapRoute !== ""
        onTapped: {
            if (strip.item.tapRoute === "sheet:update") updateSheet.open()
            else Shell.navigation.push(strip.item.tapRoute)
        }
    }

    UpdateSheet { id: updateSheet; state: strip.item }

    OutboxStatusLine {
        id: outboxLine
        visible: strip.outboxCount > 0
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: (strip.itemId !== "" ? line.height : 0) + 4
        messageId: "all"
        failed: strip.outbox !== null && strip.outbox.failed > 0
        text: !strip.outbox ? ""
            : failed ? Shell.texts.text("app.netstate.outbox_failed", strip.rev, {count: strip.outbox.failed})
            : Shell.texts.text("app.netstate.outbox_waiting", strip.rev, {count: strip.outbox.waiting})
        onRetry: strip.outbox.retryFailed()
    }
}
