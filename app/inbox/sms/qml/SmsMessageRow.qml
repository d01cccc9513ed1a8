pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// One SMS or MMS of a thread: the day separator when it starts a day, the bubble (own messages
// on the right) with its time, delivery mark and, for a failed outgoing message, the note and
// its actions (press: retry; long press or the menu key: the details sheet).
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

    readonly property real bubbleMax: Math.min(520, row.width * 0.78)
    readonly property string metaText: {
        let parts = [row.time]
        if (row.failed && row.mine) parts.push(Texts.t("app.sms.status.not_delivered"))
        return parts.join(" · ")
    }
    readonly property string markText: ({ "pending": "…", "sent": "✓", "delivered": "✓✓", "read": "✓✓", "failed": "!" })[row.delivery] || ""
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
        Rectangle {
            id: bubble
            objectName: "sms-msg-" + row.messageId
            x: row.mine ? parent.width - width - 12 : 12
            width: Math.min(row.bubbleMax, Math.max(bubbleBody.implicitWidth, media.implicitWidth, meta.implicitWidth) + 24)
            height: bubbleBody.height + media.height + meta.implicitHeight + 20
            radius: 14
            color: row.mine ? TarnTokens.accentSubtle : TarnTokens.surfaceElevated
            border.width: row.failed || row.current ? 1.5 : 1
            border.color: row.failed ? TarnTokens.danger : row.current ? TarnTokens.accent : TarnTokens.border
            MmsPartsView {
                id: media
                x: 12; y: 10
                messageId: row.messageId
                active: row.mediaCount > 0
                height: active ? implicitHeight + 4 : 0
            }
            TarnLabel {
                id: bubbleBody
                x: 12; y: 10 + media.height
                width: Math.min(implicitWidth, row.bubbleMax - 24)
                height: row.body !== "" ? implicitHeight : 0
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: row.body
            }
            Row {
                id: meta
                x: 12; y: bubbleBody.y + bubbleBody.height + 4
                spacing: 6
                TarnLabel {
                    textStyle: "caption"
                    color: row.failed ? TarnTokens.danger : TarnTokens.textSecondary
                    text: row.metaText
                }
                TarnLabel {
                    objectName: "sms-mark-" + row.messageId
                    visible: row.markText !== ""
                    textStyle: "caption"
                    color: row.delivery === "failed" ? TarnTokens.danger : row.delivery === "read" ? TarnTokens.accent : TarnTokens.textSecondary
                    text: row.markText
                }
            }
            TapHandler {
                onTapped: if (row.retryable) row.retryAsked(row.messageId)
                onLongPressed: {
                    if (row.retryable) row.detailsAsked(row.messageId)
                    else if (!row.failed) row.copyAsked(row.messageId)
                }
            }
        }
    }
}
