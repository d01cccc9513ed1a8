pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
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
    required property bool bodyCut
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
    // The picture's private file once it has arrived.
    property url imageUrl: ""
    Connections {
        target: row.media === "image" && row.screen ? row.screen.files : null
        function onImagesChanged() { row.imageUrl = row.screen.files.imageOf(row.messageId) }
    }
    signal menuAsked(string messageId)
    signal videoAsked(string messageId)

    readonly property real bubbleMax: bubble.maxWidth
    readonly property string metaText: {
        let parts = [row.time]
        if (row.failed) parts.push(Texts.t("app.inbox.delivery.failed"))
        if (row.errorCode !== "") parts.push(row.errorCode)
        return parts.join(" · ")
    }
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
        BubbleLayout {
            id: bubble
            bubbleKey: "inbox-msg-" + row.messageId
            width: parent.width
            mine: row.mine
            body: row.body
            secondaryLine: row.media === "image" || row.media === "video"
                           ? Texts.t("app.inbox.attachment", { kind: row.attachmentKind, name: row.fileName }) : ""
            metaText: row.metaText
            tint: row.danger ? TarnTokens.danger : "transparent"
            run: row.run
            delivery: row.tick
            tickKey: "inbox-tick-" + row.messageId
            current: row.current
            onContextAsked: row.menuAsked(row.messageId)
            onPressedAndHeld: row.menuAsked(row.messageId)
            onTapped: {
                if (row.media === "image" || row.media === "document") row.screen.files.openAttachment(row.messageId)
                else if (row.media === "video") row.videoAsked(row.messageId)
                else if (row.media === "audio") row.screen.files.toggleClip(row.messageId)
            }
            media: Item {
                id: tile
                width: row.media === "" ? 0 : row.media === "audio" ? clipColumn.implicitWidth : row.media === "video" ? 160
                     : row.media === "image" ? imageTile.width : fileTile.implicitWidth
                height: row.media === "" ? 0 : row.media === "audio" ? clipColumn.implicitHeight : row.media === "video" ? 96
                      : row.media === "image" ? imageTile.height : fileTile.implicitHeight
                // A voice clip: its player, and under it the offer to transcribe it.
                Column {
                    id: clipColumn
                    visible: row.media === "audio"
                    spacing: 4
                    Row {
                        id: clipTile
                        objectName: "inbox-clip-" + row.messageId
                        spacing: 8
                        readonly property bool active: row.screen !== null && row.screen.files.activeClipId === row.messageId
                        TarnIconButton {
                            objectName: "inbox-clip-play-" + row.messageId
                            icon: clipTile.active && !row.screen.files.clipLoading ? TarnIcons.pause : TarnIcons.play
                            loading: clipTile.active && row.screen.files.clipLoading
                            tooltip: Texts.t(clipTile.active ? "app.inbox.clip_stop" : "app.inbox.clip_play")
                            onClicked: row.screen.files.toggleClip(row.messageId)
                        }
                        TarnLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            textStyle: "caption"
                            text: (row.fileName !== "" ? row.fileName : Texts.t("app.inbox.voice_clip")) + " · " + row.sizeText
                        }
                    }
                    // Starts only for a clip (other rows give it no media id).
                    TranscriptView {
                        objectName: "inbox-clip-transcript-" + row.messageId
                        mediaId: row.media === "audio" ? row.messageId : ""
                        width: Math.min(row.bubbleMax - 24, 320)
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
                // A picture: the shimmer until it has arrived and is decoded, at most 260 × 320.
                Item {
                    id: imageTile
                    objectName: "inbox-image-" + row.messageId
                    visible: row.media === "image"
                    readonly property bool loaded: picture.status === Image.Ready
                    width: loaded ? picture.paintedWidth : 200
                    height: loaded ? picture.paintedHeight : 150
                    Accessible.role: Accessible.Graphic
                    Accessible.name: Texts.t("app.inbox.attachment", { kind: row.attachmentKind, name: row.fileName })
                    Accessible.onPressAction: row.screen.files.openAttachment(row.messageId)
                    readonly property bool broken: picture.status === Image.Error
                    Component.onCompleted: {
                        if (row.media !== "image" || !row.screen) return
                        row.imageUrl = row.screen.files.imageOf(row.messageId)
                        row.screen.files.loadImage(row.messageId)
                    }
                    Image {
                        id: picture
                        objectName: "inbox-image-picture-" + row.messageId
                        width: 260
                        height: 320
                        fillMode: Image.PreserveAspectFit
                        horizontalAlignment: Image.AlignLeft
                        verticalAlignment: Image.AlignTop
                        asynchronous: true
                        sourceSize.width: 520
                        sourceSize.height: 640
                        source: row.media === "image" && row.screen ? row.imageUrl : ""
                    }
                    ConversationShimmer {
                        anchors.fill: parent
                        visible: !imageTile.loaded && !imageTile.broken
                    }
                    // Bytes that are no picture: the file's line (a tap still opens it).
                    TarnLabel {
                        visible: imageTile.broken
                        anchors.centerIn: parent
                        width: parent.width - 16
                        elide: Text.ElideMiddle
                        textStyle: "caption"
                        text: (row.fileName !== "" ? row.fileName : "file-" + row.messageId) + " · " + row.sizeText
                    }
                }
                Row {
                    id: fileTile
                    objectName: "inbox-doc-" + row.messageId
                    visible: row.media === "document"
                    spacing: 8
                    Accessible.role: Accessible.Button
                    Accessible.name: Texts.t("app.inbox.attachment", { kind: row.attachmentKind, name: row.fileName })
                    Accessible.onPressAction: row.screen.files.openAttachment(row.messageId)
                    TarnIcon { code: TarnIcons.paperclip; size: 22; color: TarnTokens.textSecondary }
                    TarnLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, row.bubbleMax - 60)
                        elide: Text.ElideMiddle
                        text: (row.fileName !== "" ? row.fileName : "file-" + row.messageId) + " · " + row.sizeText
                    }
                }
            }
            below: Column {
                objectName: "inbox-delivery-" + row.messageId
                visible: row.failed
                width: parent.width
                height: row.failed ? implicitHeight : 0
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
                    visible: row.screen !== null && !row.screen.header.archived
                    width: parent.width
                    spacing: 8
                    TarnButton {
                        objectName: "inbox-mark-delivered-" + row.messageId
                        visible: row.unconfirmed
                        variant: "ghost"; size: "small"
                        enabled: row.screen !== null && row.screen.timeline.messageActionId === ""
                        label: Texts.t("app.inbox.mark_delivered")
                        onClicked: row.screen.timeline.markDelivered(row.messageId)
                    }
                    TarnButton {
                        objectName: "inbox-send-again-" + row.messageId
                        variant: "ghost"; size: "small"
                        enabled: row.screen !== null && row.screen.timeline.messageActionId === ""
                        label: Texts.t("app.inbox.send_again")
                        onClicked: row.screen.timeline.retryMessage(row.messageId)
                    }
                }
            }
        }
        // A long body shows its head; the whole opens in the reader, laid out as it scrolls.
        TarnButton {
            objectName: "inbox-show-all-" + row.messageId
            visible: row.bodyCut
            x: row.mine ? parent.width - width - 12 : 12
            variant: "ghost"; size: "small"
            label: Texts.t("app.inbox.show_all")
            onClicked: row.screen.files.showWholeBody(row.messageId)
        }
    }
}
