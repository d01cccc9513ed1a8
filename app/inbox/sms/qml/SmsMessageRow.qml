pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// One SMS or MMS of a thread: the day separator when it starts a day, the kit's bubble (own
// messages on the end side) with its media, time, delivery mark and, for a failed outgoing
// message, its note and actions (press: retry; long press or the menu key: the details sheet).
Item {
    id: row
    required property int index
    required property string messageId
    required property bool mine
    required property string body
    required property string time
    required property string delivery
    required property bool failed
    required property bool retryable
    required property int mediaCount
    required property bool newDay
    required property string dayKey
    required property string dayText
    required property string run
    property bool current: false
    signal retryAsked(string messageId)
    signal detailsAsked(string messageId)
    signal copyAsked(string messageId)

    readonly property string metaText: {
        let parts = [row.time]
        if (row.failed && row.mine) parts.push(Texts.t("app.sms.status.not_delivered"))
        return parts.join(" · ")
    }
    readonly property string markName: row.delivery !== "" ? Texts.t("app.sms.delivery." + row.delivery) : ""
    width: ListView.view ? ListView.view.width : 400
    height: column.height + (row.run === "single" || row.run === "last" ? 10 : 3)
    objectName: "sms-row-" + row.messageId
    Accessible.role: Accessible.ListItem
    Accessible.name: (row.mine ? Texts.t("app.sms.you_wrote") : Texts.t("app.sms.they_wrote")) + ": "
                     + (row.body !== "" ? row.body : Texts.t("app.sms.media_only", { count: row.mediaCount }))
                     + (row.body !== "" && row.mediaCount > 0 ? ", " + Texts.t("app.sms.media_only", { count: row.mediaCount }) : "")
                     + ", " + row.metaText + (row.markName !== "" ? ", " + row.markName : "")
    Accessible.onPressAction: if (row.retryable) row.retryAsked(row.messageId)

    Column {
        id: column
        width: parent.width
        spacing: 4
        TarnLabel {
            objectName: "sms-day-" + row.messageId
            visible: row.newDay
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 8
            bottomPadding: 4
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: row.dayKey !== "" ? Texts.t(row.dayKey) : row.dayText
        }
        BubbleLayout {
            bubbleKey: "sms-msg-" + row.messageId
            width: parent.width
            mine: row.mine
            body: row.body
            metaText: row.metaText
            tint: row.failed ? TarnTokens.danger : "transparent"
            run: row.run
            delivery: row.delivery
            tickKey: "sms-mark-" + row.messageId
            current: row.current
            media: MmsPartsView {
                messageId: row.messageId
                active: row.mediaCount > 0
                height: active ? implicitHeight : 0
            }
            onTapped: if (row.retryable) row.retryAsked(row.messageId)
            onPressedAndHeld: {
                if (row.retryable) row.detailsAsked(row.messageId)
                else if (!row.failed) row.copyAsked(row.messageId)
            }
        }
    }
}
