pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// One message of a team-inbox conversation: the day separator when it starts a day, the
// bubble (own messages on the right) with its media tile, meta line and delivery tick, and for
// a failed outgoing message the repair column (unconfirmed text, retry time, mark delivered,
// send again).
Item {
    id: row
    required property int index
    required property string messageId
    required property bool mine
    required property string body
    required property string time
    required property string tick
    required property bool failed
    required property bool danger
    required property string errorCode
    required property bool unconfirmed
    required property string retryAt
    required property string media
    required property string attachmentKind
    required property string fileName
    required property string sizeText
    required property bool newDay
    required property string dayKey
    required property string dayText
    required property string run
    // The conversation's state.
    property var screen: null
    property bool current: false
    signal menuAsked(string messageId)
    signal videoAsked(string messageId)

    readonly property real bubbleMax: Math.min(520, row.width * 0.78)
    readonly property string metaText: {
        let parts = [row.time]
        if (row.failed) parts.push(Texts.t("app.inbox.delivery.failed"))
        if (row.errorCode !== "") parts.push(row.errorCode)
        return parts.join(" · ")
    }
    readonly property string tickText: ({ "pending": "…", "sent": "✓", "delivered": "✓✓", "read": "✓✓", "failed": "!" })[row.tick] || ""
    width: ListView.view ? ListView.view.width : 400
    height: column.height + (row.run === "single" || row.run === "last" ? 10 : 3)
    objectName: "inbox-msg-row-" + row.messageId
    Accessible.role: Accessible.ListItem
    Accessible.name: (row.mine ? Texts.t("app.inbox.you_wrote") : Texts.t("app.inbox.customer_wrote")) + ": "
                     + (row.body !== "" ? row.body : row.fileName) + ", " + row.metaText
    Accessible.onPressAction: row.menuAsked(row.messageId)

    Column {
        id: column
        width: parent.width
        spacing: 4
        TarnLabel {
            objectName: "inbox-day-" + row.messageId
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
            objectName: "inbox-msg-" + row.messageId
            x: row.mine ? parent.width - width - 12 : 12
            width: Math.min(row.bubbleMax, Math.max(bubbleBody.implicitWidth, tile.width, meta.implicitWidth) + 24)
            height: bubbleBody.implicitHeight + tile.height + meta.implicitHeight + 20 + (tile.height > 0 ? 6 : 0)
            radius: 14
            color: row.mine ? TarnTokens.accentSubtle : TarnTokens.surfaceElevated
            border.width: row.danger || row.current ? 1.5 : 1
            border.color: row.danger ? TarnTokens.danger : row.current ? TarnTokens.accent : TarnTokens.border
            Item {
                id: tile
                x: 12; y: 10
                width: row.media === "" ? 0 : row.media === "audio" ? clipTile.implicitWidth : row.media === "video" ? 160 : fileTile.implicitWidth
                height: row.media === "" ? 0 : row.media === "audio" ? clipTile.implicitHeight : row.media === "video" ? 96 : fileTile.implicitHeight
                Row {
                    id: clipTile
                    objectName: "inbox-clip-" + row.messageId
                    visible: row.media === "audio"
                    spacing: 8
                    readonly property bool active: row.screen !== null && row.screen.activeClipId === row.messageId
                    TarnIconButton {
                        objectName: "inbox-clip-play-" + row.messageId
                        icon: clipTile.active && !row.screen.clipLoading ? TarnIcons.pause : TarnIcons.play
                        loading: clipTile.active && row.screen.clipLoading
                        tooltip: Texts.t(clipTile.active ? "app.inbox.clip_stop" : "app.inbox.clip_play")
                        onClicked: row.screen.toggleClip(row.messageId)
                    }
                    TarnLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        textStyle: "caption"
                        text: (row.fileName !== "" ? row.fileName : Texts.t("app.inbox.voice_clip")) + " · " + row.sizeText
                    }
                }
                Rectangle {
                    objectName: "inbox-video-" + row.messageId
                    visible: row.media === "video"
                    width: 160; height: 96
                    radius: 10
                    color: "#202020"
                    Accessible.role: Accessible.Button
                    Accessible.name: Texts.t("app.inbox_video.play")
                    Accessible.onPressAction: row.videoAsked(row.messageId)
                    TarnIcon { anchors.centerIn: parent; code: TarnIcons.play; size: 48; color: "white" }
                }
                Row {
                    id: fileTile
                    objectName: (row.media === "image" ? "inbox-image-" : "inbox-doc-") + row.messageId
                    visible: row.media === "image" || row.media === "document"
                    spacing: 8
                    Accessible.role: Accessible.Button
                    Accessible.name: Texts.t("app.inbox.attachment", { kind: row.attachmentKind, name: row.fileName })
                    Accessible.onPressAction: row.screen.openAttachment(row.messageId)
                    TarnIcon { code: row.media === "image" ? TarnIcons.camera : TarnIcons.paperclip; size: 22; color: TarnTokens.textSecondary }
                    TarnLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, row.bubbleMax - 60)
                        elide: Text.ElideMiddle
                        text: (row.fileName !== "" ? row.fileName : "file-" + row.messageId) + " · " + row.sizeText
                    }
                }
            }
            TarnLabel {
                id: bubbleBody
                x: 12
                y: 10 + tile.height + (tile.height > 0 ? 6 : 0)
                width: bubble.width - 24
                visible: row.body !== ""
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: row.body
            }
            TarnLabel {
                id: meta
                objectName: "inbox-meta-" + row.messageId
                x: 12
                y: bubble.height - height - 6
                width: bubble.width - 24
                horizontalAlignment: row.mine ? Text.AlignRight : Text.AlignLeft
                textStyle: "caption"
                color: row.danger ? TarnTokens.danger : TarnTokens.textSecondary
                text: row.metaText + (row.tickText !== "" ? "  " + row.tickText : "")
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: (mouse) => {
                    if (mouse.button === Qt.RightButton) row.menuAsked(row.messageId)
                    else if (row.media === "image" || row.media === "document") row.screen.openAttachment(row.messageId)
                    else if (row.media === "video") row.videoAsked(row.messageId)
                    else if (row.media === "audio") row.screen.toggleClip(row.messageId)
                }
                onPressAndHold: row.menuAsked(row.messageId)
            }
        }
        Column {
            objectName: "inbox-delivery-" + row.messageId
            visible: row.failed
            x: row.mine ? parent.width - width - 12 : 12
            width: Math.min(row.bubbleMax, 420)
            spacing: 4
            TarnLabel {
                objectName: "inbox-unconfirmed-" + row.messageId
                visible: row.unconfirmed
                width: parent.width
                wrapMode: Text.Wrap
                color: TarnTokens.danger
                textStyle: "caption"
                text: Texts.t("app.inbox.send_unconfirmed")
            }
            TarnLabel {
                objectName: "inbox-will-retry-" + row.messageId
                visible: row.retryAt !== ""
                width: parent.width
                textStyle: "caption"
                color: TarnTokens.textSecondary
                text: Texts.t("app.inbox.will_retry", { when: row.retryAt })
            }
            Flow {
                visible: row.screen !== null && !row.screen.archived
                width: parent.width
                spacing: 8
                TarnButton {
                    objectName: "inbox-mark-delivered-" + row.messageId
                    visible: row.unconfirmed
                    variant: "ghost"; size: "small"
                    enabled: row.screen !== null && row.screen.messageActionId === ""
                    label: Texts.t("app.inbox.mark_delivered")
                    onClicked: row.screen.markDelivered(row.messageId)
                }
                TarnButton {
                    objectName: "inbox-send-again-" + row.messageId
                    variant: "ghost"; size: "small"
                    enabled: row.screen !== null && row.screen.messageActionId === ""
                    label: Texts.t("app.inbox.send_again")
                    onClicked: row.screen.retryMessage(row.messageId)
                }
            }
        }
    }
}
