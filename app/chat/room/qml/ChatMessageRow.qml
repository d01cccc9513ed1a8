import QtQuick
import Tarn

// One row of the room's list: the day separator and the unread divider above it when they
// fall here, then the bubble (sender, reply quote, text, reactions, time, edit mark, ticks,
// thread replies). Own messages sit on the right. All decisions come from the row's roles.
Item {
    id: row
    required property int index
    required property string rowKey
    required property string messageId
    required property string text
    required property string textKey
    required property string senderName
    required property bool mine
    required property string time
    required property string dayKey
    required property string dayText
    required property bool unreadDivider
    required property string delivery
    required property string run
    required property bool edited
    required property bool deleted
    required property string quoteId
    required property string quoteName
    required property string quoteText
    required property string quoteKey
    required property var reactions
    required property var myReactions
    required property int replyCount
    required property bool mentionsMe
    required property string attachmentKind
    required property string attachmentName
    required property bool highlighted
    required property var waveform
    required property string duration
    required property bool heard
    required property string imageSource
    required property string attachmentId
    required property bool hasLocation
    required property string transcript
    required property string transcriptStatus
    required property real lat
    required property real lon
    required property string locationLabel
    property bool playing: false
    signal playTapped(string id)
    property bool groupLike: true
    property bool current: false
    property int rev: 0
    signal actions(string id)
    signal quoteTapped(string id)
    signal reactionTapped(string id, string emoji)
    signal threadTapped(string id)
    // A photo or video of the row: the room opens its viewer.
    signal mediaTapped(string id)

    function t(key, args) { return Shell.text(key, row.rev, args || {}) }
    readonly property bool runStart: row.run === "single" || row.run === "first"
    readonly property bool runEnd: row.run === "single" || row.run === "last"
    readonly property real maxBubble: Math.min(560, row.width * 0.72)

    objectName: "chat-row-" + row.messageId
    width: ListView.view ? ListView.view.width : 400
    height: column.implicitHeight + (row.runEnd ? 8 : 2)

    Column {
        id: column
        width: parent.width
        spacing: 4

        Item {
            visible: row.dayKey !== "" || row.dayText !== ""
            width: parent.width; height: visible ? 36 : 0
            Rectangle {
                anchors.centerIn: parent
                width: dayLabel.implicitWidth + 24; height: 24; radius: 12
                color: TarnTokens.fill
                TarnLabel {
                    id: dayLabel
                    objectName: "chat-day-" + row.messageId
                    anchors.centerIn: parent
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                    text: row.dayKey !== "" ? row.t(row.dayKey) : row.dayText
                }
            }
        }
        Item {
            visible: row.unreadDivider
            width: parent.width; height: visible ? 28 : 0
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: parent.width; height: 1; color: TarnTokens.accent }
            Rectangle {
                anchors.centerIn: parent
                width: unreadLabel.implicitWidth + 16; height: 20; radius: 10
                color: TarnTokens.background
                TarnLabel {
                    id: unreadLabel
                    objectName: "chat-unread-divider"
                    anchors.centerIn: parent
                    textStyle: "caption"
                    color: TarnTokens.accentText
                    text: row.t("app.chat.unread")
                }
            }
        }

        Item {
            width: parent.width
            height: bubble.height
            Rectangle {
                id: bubble
                objectName: "chat-bubble-" + row.messageId
                x: row.mine ? parent.width - width - 16 : 16
                width: Math.min(row.maxBubble, Math.max(body.implicitWidth, row.attachmentKind === "voice" ? 260 : 0, meta.implicitWidth, quote.visible ? quote.implicitWidth : 0,
                                                     sender.visible ? sender.implicitWidth : 0, reactionsRow.implicitWidth,
                                                     attachmentLabel.visible ? attachmentLabel.implicitWidth : 0,
                                                     row.imageSource !== "" ? Math.min(320, row.maxBubble - 24) : 0,
                                                     row.hasLocation ? 260 : 0) + 24)
                height: inner.implicitHeight + 16
                radius: 16
                color: row.highlighted ? TarnTokens.warningSubtle
                     : row.mine ? TarnTokens.accentSubtle : TarnTokens.surface
                border.width: row.current && row.ListView.view && row.ListView.view.activeFocus ? 2 : (row.mine ? 0 : 1)
                border.color: row.current && row.ListView.view && row.ListView.view.activeFocus ? TarnTokens.focusRing : TarnTokens.border
                Accessible.role: Accessible.ListItem
                Accessible.name: row.senderName + ": " + body.text

                Column {
                    id: inner
                    x: 12; y: 8
                    width: bubble.width - 24
                    spacing: 4
                    TarnLabel {
                        id: sender
                        visible: !row.mine && row.groupLike && row.runStart
                        textStyle: "label"
                        color: TarnTokens.accentText
                        text: row.senderName
                    }
                    Rectangle {
                        id: quote
                        objectName: "chat-quote-" + row.messageId
                        visible: row.quoteId !== ""
                        width: parent.width
                        implicitWidth: Math.max(quoteName.implicitWidth, quoteBody.implicitWidth) + 16
                        height: visible ? quoteCol.implicitHeight + 8 : 0
                        radius: 6
                        color: TarnTokens.fill
                        Rectangle { width: 3; height: parent.height; radius: 1.5; color: TarnTokens.accent }
                        Column {
                            id: quoteCol
                            x: 10; y: 4
                            width: parent.width - 14
                            TarnLabel { id: quoteName; textStyle: "label"; text: row.quoteName; visible: text !== "" }
                            TarnLabel {
                                id: quoteBody
                                width: parent.width
                                textStyle: "caption"
                                elide: Text.ElideRight
                                maximumLineCount: 2
                                color: TarnTokens.textSecondary
                                text: row.quoteKey !== "" ? row.t(row.quoteKey) : row.quoteText
                            }
                        }
                        TapHandler { onTapped: row.quoteTapped(row.quoteId) }
                    }
                    Row {
                        objectName: "chat-voice-" + row.messageId
                        visible: row.attachmentKind === "voice"
                        spacing: 8
                        TarnIconButton {
                            objectName: "chat-voice-play-" + row.messageId
                            icon: row.playing ? TarnIcons.pause : TarnIcons.play
                            tooltip: row.t("app.chat.voice_play")
                            selected: row.playing
                            onClicked: row.playTapped(row.messageId)
                        }
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2
                            Repeater {
                                model: row.waveform
                                delegate: Rectangle {
                                    required property int modelData
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 3; radius: 1.5
                                    height: 4 + modelData / 255 * 20
                                    color: row.playing ? TarnTokens.accent : TarnTokens.textTertiary
                                }
                            }
                        }
                        TarnLabel {
                            anchors.verticalCenter: parent.verticalCenter
                            textStyle: "caption"
                            color: TarnTokens.textSecondary
                            text: row.duration
                        }
                        Rectangle {
                            objectName: "chat-voice-unheard-" + row.messageId
                            visible: !row.heard
                            anchors.verticalCenter: parent.verticalCenter
                            width: 8; height: 8; radius: 4
                            color: TarnTokens.accent
                        }
                    }
                    Loader {
                        active: row.hasLocation
                        visible: active
                        sourceComponent: LocationTile { messageId: row.messageId; lat: row.lat; lon: row.lon; label: row.locationLabel }
                    }
                    Loader {
                        active: row.attachmentKind === "voice" && row.attachmentId !== "" && row.attachmentId.indexOf("local:") !== 0
                        visible: active
                        sourceComponent: TranscriptView {
                            mediaId: row.attachmentId
                            initialText: row.transcript
                            initialStatus: row.transcriptStatus
                        }
                    }
                    Image {
                        objectName: "chat-image-" + row.messageId
                        visible: row.imageSource !== ""
                        width: Math.min(320, row.maxBubble - 24)
                        height: visible ? (sourceSize.width > 0 ? width * sourceSize.height / sourceSize.width : 180) : 0
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        source: row.imageSource
                        Accessible.role: Accessible.Button
                        Accessible.name: row.attachmentName
                        Accessible.onPressAction: row.mediaTapped(row.messageId)
                        TapHandler { onTapped: row.mediaTapped(row.messageId) }
                    }
                    TarnLabel {
                        id: attachmentLabel
                        visible: row.attachmentKind !== "" && row.attachmentKind !== "voice"
                        objectName: "chat-attachment-" + row.messageId
                        width: Math.min(implicitWidth, parent.width)
                        elide: Text.ElideMiddle
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                        text: "📎 " + row.attachmentName
                        TapHandler { onTapped: row.mediaTapped(row.messageId) }
                    }
                    TarnLabel {
                        id: body
                        objectName: "chat-text-" + row.messageId
                        width: Math.min(implicitWidth, parent.width)
                        wrapMode: Text.Wrap
                        font.italic: row.textKey !== ""
                        color: row.textKey !== "" ? TarnTokens.textSecondary : TarnTokens.textPrimary
                        text: row.textKey !== "" ? row.t(row.textKey) : row.text
                    }
                    Flow {
                        id: reactionsRow
                        visible: row.reactions.length > 0
                        width: parent.width
                        spacing: 4
                        Repeater {
                            model: row.reactions
                            delegate: Rectangle {
                                required property string modelData
                                readonly property string emoji: modelData.split(" ")[0]
                                objectName: "chat-reaction-" + row.messageId + "-" + emoji
                                width: chipText.implicitWidth + 12; height: 24; radius: 12
                                color: row.myReactions.indexOf(emoji) >= 0 ? TarnTokens.accentSubtle : TarnTokens.fill
                                border.width: 1
                                border.color: row.myReactions.indexOf(emoji) >= 0 ? TarnTokens.accent : TarnTokens.border
                                TarnLabel { id: chipText; anchors.centerIn: parent; textStyle: "caption"; text: parent.modelData }
                                TapHandler { onTapped: row.reactionTapped(row.messageId, parent.emoji) }
                            }
                        }
                    }
                    Row {
                        id: meta
                        anchors.right: parent.right
                        spacing: 6
                        TarnLabel {
                            visible: row.edited
                            textStyle: "caption"
                            color: TarnTokens.textTertiary
                            text: row.t("app.chat.edited")
                        }
                        TarnLabel {
                            objectName: "chat-time-" + row.messageId
                            textStyle: "caption"
                            color: TarnTokens.textTertiary
                            text: row.time
                        }
                        TarnLabel {
                            objectName: "chat-ticks-" + row.messageId
                            visible: row.mine
                            textStyle: "caption"
                            property string state_: row.delivery
                            color: row.delivery === "failed" ? TarnTokens.dangerText
                                 : row.delivery === "read" ? TarnTokens.accentText : TarnTokens.textTertiary
                            text: row.delivery === "pending" ? "🕓" : row.delivery === "sent" ? "✓"
                                : row.delivery === "failed" ? "! " + row.t("app.chat.failed") : "✓✓"
                        }
                    }
                    TarnLabel {
                        objectName: "chat-replies-" + row.messageId
                        visible: row.replyCount > 0
                        textStyle: "label"
                        color: TarnTokens.accentText
                        text: row.t("app.chat.replies", { count: row.replyCount })
                        TapHandler { onTapped: row.threadTapped(row.messageId) }
                    }
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: row.actions(row.messageId)
                }
                TapHandler {
                    onLongPressed: row.actions(row.messageId)
                    onDoubleTapped: row.actions(row.messageId)
                }
            }
        }
    }
}
