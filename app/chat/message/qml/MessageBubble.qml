pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Auth
import Tarn.Chat
import Tarn.Core
import Tarn.Design
import Tarn.Registry

// The bubble of one message: avatar (others' in group rooms, a bot's mark), sender, bot
// header, reply quote, voice note, picture, card or shared contact, attachment line, body, the
// decorations under it (tags, link preview, poll, call, tasks, thread line, retry), reactions,
// outbox state and the meta line with time, edited mark and tick. A sticker from a person has
// no bubble shape. Everything shown is decided in C++ (the row's roles and its bubble map);
// taps are reported to the room. Each optional part is made only while its message has it
// (a part slot each), so a plain text row carries no hidden players, cards or tiles.
Item {
    id: root
    property string messageId: ""
    property string text: ""
    property string textKey: ""
    property string senderName: ""
    property bool mine: false
    property string time: ""
    property string delivery: "none"
    property string run: "single"
    property bool edited: false
    property bool deleted: false
    property string quoteId: ""
    property string quoteName: ""
    property string quoteText: ""
    property string quoteKey: ""
    property list<string> reactions
    property list<string> myReactions
    property string attachmentKind: ""
    property string attachmentName: ""
    property bool highlighted: false
    property var waveform: []
    property string duration: ""
    property bool heard: true
    property string imageSource: ""
    property string attachmentId: ""
    property bool hasLocation: false
    property real lat: 0
    property real lon: 0
    property string locationLabel: ""
    property string transcript: ""
    property string transcriptStatus: ""
    property var bubble: ({})
    // An album's first message: its photos and videos, drawn as one grid.
    property var album: []
    property bool groupLike: true
    property bool focusShown: false
    property bool playing: false
    // The voice message held by the room's player (playing or paused), how far it has played
    // (0…1) and the player's speed label.
    property bool voiceCurrent: false
    property real voiceFraction: 0
    property string voicePosition: ""
    property string voiceSpeed: ""
    property int rev: ShellServices.textRevision

    signal actions(string id)
    signal quoteTapped(string id)
    signal reactionTapped(string id, string emoji)
    // Who reacted with the emoji: a long press or a right click on its chip.
    signal reactorsRequested(string id, string emoji)
    signal threadTapped(string id)
    signal playTapped(string id)
    signal voiceSeek(string id, real fraction)
    signal voiceSpeedTapped()
    signal linkTapped(string url)
    signal fileTapped(string attachmentId, string fileName)
    signal pollVote(string id, int index)
    signal pollClose(string id)
    signal retryTapped(string id)
    // A photo or video of the message: the room opens its viewer.
    signal mediaTapped(string id)
    signal dialTapped(string number)
    // Join on the card of a call started from the room.
    signal callJoinTapped(string callId)
    // The swipe's reply action (its more action opens the message's actions).
    signal replyTapped(string id)

    // Mail links open in the mail program (or are refused) here; the room opens the others.
    function openLink(url: string) { if (!ChatBubbles.openMail(url)) root.linkTapped(url) }
    // A body of more than 14 lines shows 14 until Read more; kept while the row stays.
    property bool bodyExpanded: false
    readonly property bool richBody: !root.notice && (root.bubble.bodyHtml || "") !== ""
    readonly property bool runStart: root.run === "single" || root.run === "first"
    readonly property bool runEnd: root.run === "single" || root.run === "last"
    readonly property real maxBubble: Math.max(200, Math.min(560, root.width * 0.76))
    // The waveform takes what the voice row leaves of the bubble (play, speed, time, mark).
    readonly property real voiceTrackWidth: Math.max(60, Math.min(240, root.maxBubble - 24 - 150))
    readonly property bool bare: root.bubble.bare === true
    readonly property bool bot: (root.bubble.botName || "") !== "" || root.bubble.botInitial !== undefined
    readonly property bool showAvatar: !root.mine && (root.bot || root.groupLike)
    readonly property var decorations: root.bubble.decorations || []
    readonly property bool hasCard: root.bubble.card !== undefined
    readonly property bool hasContact: root.bubble.contact !== undefined
    readonly property string bodyText: root.bubble.noticeKey ? Texts.t(root.bubble.noticeKey)
                                     : root.textKey !== "" ? Texts.t(root.textKey) : root.text
    readonly property bool notice: root.textKey !== "" || (root.bubble.noticeKey || "") !== ""
    // A long body is drawn from its head (long runs broken) until Read more asks for the whole.
    readonly property bool wholeBody: root.bodyExpanded && root.bubble.bodyCut === true
    readonly property string shownText: root.notice ? root.bodyText
                                      : root.wholeBody ? root.bubble.bodyWhole
                                      : root.bubble.bodyShown !== undefined ? root.bubble.bodyShown : root.bodyText
    // The outbox's counts are read so that the binding follows them.
    readonly property bool outboxQueued: root.bubble.outbox === true && AuthServices.outbox.waiting + AuthServices.outbox.failed >= 0
                                         && AuthServices.outbox.isQueued(root.messageId)

    implicitHeight: bubbleBox.height
    height: implicitHeight

    // Dragged sideways the bubble uncovers Reply (from the start edge) or More (from the end
    // edge); released, it snaps open or shut. Focused by Tab, an action slides the bubble over.
    property real swipeOffset: 0
    property bool swiping: false
    readonly property bool replyOffered: root.messageId !== "" && !root.deleted && root.delivery !== "pending"
                                         && root.delivery !== "failed" && root.bubble.kind !== "member"
    readonly property real swipeLeading: root.replyOffered ? 76 : 0
    readonly property real swipeTrailing: root.messageId !== "" ? 76 : 0
    readonly property bool swipeFocused: (replyAction.item !== null && (replyAction.item as Item).activeFocus)
                                         || (moreAction.item !== null && (moreAction.item as Item).activeFocus)
    // The actions are made once they can be seen or reached by Tab (the row is the list's
    // current) and then kept, so that a sheet they opened can give the keyboard back to them.
    readonly property bool swipeNeeded: root.swipeOffset !== 0 || root.swiping || root.focusShown
    property bool swipeMade: false
    onSwipeNeededChanged: if (root.swipeNeeded) root.swipeMade = true
    Component.onCompleted: {
        if (root.swipeNeeded) root.swipeMade = true
        root.makeReadMore()
    }
    // Read more is made under the body the first time the body is cut, and kept with the row.
    property Item readMore: null
    function makeReadMore() {
        if (root.readMore === null && bodyBox.collapsed) root.readMore = readMoreButton.createObject(bodyColumn)
    }
    Component {
        id: readMoreButton
        TarnButton {
            objectName: "convo-read-more"
            visible: bodyBox.collapsed || (root.bodyExpanded && body.lineCount > 14)
            variant: "ghost"; size: "small"
            label: root.bodyExpanded ? Texts.t("app.convo.read_less") : Texts.t("app.convo.read_more")
            onClicked: root.bodyExpanded = !root.bodyExpanded
        }
    }
    function closeSwipe() { root.swipeOffset = 0 }
    // The keyboard leaving both actions closes the row.
    onSwipeFocusedChanged: if (!root.swipeFocused) root.closeSwipe()
    Behavior on swipeOffset {
        enabled: !root.swiping
        NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 180; easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1] }
    }
    DragHandler {
        id: swipeDrag
        target: null
        yAxis.enabled: false
        enabled: root.swipeLeading > 0 || root.swipeTrailing > 0
        property real startOffset: 0
        onActiveChanged: {
            if (active) { startOffset = root.swipeOffset; root.swiping = true; return }
            root.swiping = false
            root.swipeOffset = ChatBubbles.swipeSettle(root.swipeOffset, centroid.velocity.x, root.swipeLeading, root.swipeTrailing)
        }
        onTranslationChanged: if (active) root.swipeOffset = Math.max(-root.swipeTrailing, Math.min(root.swipeLeading, startOffset + translation.x))
    }
    TarnPartSlot {
        id: replyAction
        active: root.swipeMade && root.swipeLeading > 0
        x: 0
        height: root.height
        fillsHeight: true
        sourceComponent: SwipeActionButton {
            objectName: "chat-swipe-reply"
            opacity: root.swipeOffset > 0 ? 1 : 0
            icon: TarnIcons.message
            label: Texts.t("app.chat.action.reply")
            activeFocusOnTab: root.focusShown || root.swipeFocused
            onActiveFocusChanged: if (activeFocus) root.swipeOffset = root.swipeLeading
            onTriggered: { root.closeSwipe(); root.replyTapped(root.messageId) }
        }
    }
    TarnPartSlot {
        id: moreAction
        active: root.swipeMade && root.swipeTrailing > 0
        x: root.width - 76
        height: root.height
        fillsHeight: true
        sourceComponent: SwipeActionButton {
            objectName: "chat-swipe-more"
            opacity: root.swipeOffset < 0 ? 1 : 0
            icon: TarnIcons.more
            label: Texts.t("app.chat_x.more")
            activeFocusOnTab: root.focusShown || root.swipeFocused
            onActiveFocusChanged: if (activeFocus) root.swipeOffset = -root.swipeTrailing
            onTriggered: { root.closeSwipe(); root.actions(root.messageId) }
        }
    }

    Item {
        id: avatarSlot
        visible: root.showAvatar
        x: 12 + root.swipeOffset
        anchors.bottom: bubbleBox.bottom
        width: 28; height: 28
        TarnPartSlot {
            active: root.showAvatar && root.runEnd
            sourceComponent: root.bot ? botAvatar : personAvatar
        }
        Component {
            id: botAvatar
            BotAvatar {
                objectName: "chat-bot-avatar-" + root.messageId
                initial: root.bubble.botInitial || ""
            }
        }
        Component {
            id: personAvatar
            TarnAvatar {
                objectName: "chat-avatar-" + root.messageId
                name: root.senderName
                size: 28
            }
        }
    }

    Rectangle {
        id: bubbleBox
        objectName: "chat-bubble-" + root.messageId
        x: (root.mine ? root.width - width - 16 : (root.showAvatar ? 48 : 16)) + root.swipeOffset
        width: Math.min(root.maxBubble, Math.max(bodyBox.visible ? body.implicitWidth : 0,
                                                 root.attachmentKind === "voice" ? Math.max(260, root.voiceTrackWidth + 150) : 0, meta.implicitWidth,
                                                 videoNote.item ? (videoNote.item as Item).width : 0,
                                                 quote.item ? (quote.item as Item).implicitWidth : 0,
                                                 sender.visible ? sender.implicitWidth : 0,
                                                 reactionsRow.item ? (reactionsRow.item as Item).implicitWidth : 0,
                                                 attachmentLabel.item ? (attachmentLabel.item as Item).implicitWidth : 0,
                                                 botHeader.item ? (botHeader.item as Item).implicitWidth : 0,
                                                 root.hasCard ? 320 : 0, root.hasContact ? 260 : 0,
                                                 root.hasLocation || root.bubble.live !== undefined ? 260 : 0,
                                                 decorationColumn.item ? (decorationColumn.item as Item).implicitWidth : 0,
                                                 root.bubble.media !== undefined ? Math.min(260, root.maxBubble - 24) : 0,
                                                 root.bubble.document !== undefined ? Math.min(300, root.maxBubble - 24) : 0,
                                                 root.bubble.gif !== undefined ? root.bubble.gif.width : 0) + 24)
        height: inner.implicitHeight + 16
        radius: 16
        color: root.bare ? "transparent"
             : root.highlighted ? TarnTokens.warningSubtle
             : root.mine ? TarnTokens.accentSubtle : TarnTokens.surface
        border.width: root.focusShown ? 2 : (root.mine || root.bare ? 0 : 1)
        border.color: root.focusShown ? TarnTokens.focusRing : TarnTokens.border
        Accessible.role: Accessible.ListItem
        Accessible.name: (root.mine ? Texts.t("app.chat.you") : root.bot ? root.bubble.botName : root.senderName) + ": " + root.bodyText

        Column {
            id: inner
            x: 12; y: 8
            width: bubbleBox.width - 24
            spacing: 4
            TarnLabel {
                id: sender
                visible: !root.mine && !root.bot && root.groupLike && root.runStart && text !== ""
                textStyle: "label"
                color: TarnTokens.accentText
                text: root.senderName
            }
            TarnPartSlot {
                id: botHeader
                active: root.bot && root.bubble.botHeader === true
                visible: active
                sourceComponent: Row {
                    objectName: "chat-bot-" + root.messageId
                    spacing: 4
                    TarnLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, inner.width - badge.width - 4)
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                        text: root.bubble.botName || ""
                    }
                    TarnBadge { id: badge; anchors.verticalCenter: parent.verticalCenter; tone: "info"; label: Texts.t("app.chat_rich.bot") }
                }
            }
            TarnPartSlot {
                id: quote
                active: root.quoteId !== ""
                visible: active
                width: inner.width
                fillsWidth: true
                sourceComponent: Rectangle {
                    objectName: "chat-quote-" + root.messageId
                    implicitWidth: Math.max(quoteName.implicitWidth, quoteBody.implicitWidth) + 16
                    implicitHeight: quoteCol.implicitHeight + 8
                    radius: 6
                    color: TarnTokens.fill
                    Rectangle { width: 3; height: parent.height; radius: 1.5; color: TarnTokens.accent }
                    Column {
                        id: quoteCol
                        x: 10; y: 4
                        width: parent.width - 14
                        TarnLabel { id: quoteName; textStyle: "label"; text: root.quoteName; visible: text !== "" }
                        TarnLabel {
                            id: quoteBody
                            width: parent.width
                            textStyle: "caption"
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            color: TarnTokens.textSecondary
                            text: root.quoteKey !== "" ? Texts.t(root.quoteKey) : root.quoteText
                        }
                    }
                    TapHandler { onTapped: root.quoteTapped(root.quoteId) }
                }
            }
            TarnPartSlot {
                id: videoNote
                active: root.attachmentKind === "video_note" && !root.deleted
                visible: active
                sourceComponent: VideoNotePlayer {
                    objectName: "chat-note-" + root.attachmentId
                    attachmentId: root.attachmentId
                    length: root.duration
                    poster: root.imageSource
                    screenWidth: root.width
                    surround: bubbleBox.color
                }
            }
            TarnPartSlot {
                active: root.attachmentKind === "voice"
                visible: active
                sourceComponent: voiceRow
            }
            // The share's state outlives the card (kept by session), so the card can go with its row.
            TarnPartSlot {
                active: root.bubble.live !== undefined
                visible: active
                sourceComponent: LiveLocationCard {
                    share: root.bubble.live
                }
            }
            TarnPartSlot {
                active: root.hasLocation
                visible: active
                sourceComponent: LocationTile {
                    messageId: root.messageId
                    lat: root.lat
                    lon: root.lon
                    label: root.locationLabel
                }
            }
            TarnPartSlot {
                active: root.attachmentKind === "voice" && root.attachmentId !== "" && root.attachmentId.indexOf("local:") !== 0
                visible: active && item !== null && (item as TranscriptView).shown
                sourceComponent: TranscriptView {
                    mediaId: root.attachmentId
                    initialText: root.transcript
                    initialStatus: root.transcriptStatus
                }
            }
            TarnPartSlot {
                active: root.album.length >= 2
                visible: active
                sourceComponent: AlbumGrid {
                    tiles: root.album
                    maxWidth: root.maxBubble - 24
                    width: implicitWidth
                    height: implicitHeight
                    onOpen: (id) => root.mediaTapped(id)
                }
            }
            TarnPartSlot {
                active: root.bubble.media !== undefined && root.album.length < 2
                visible: active
                sourceComponent: MediaTile {
                    view: root.bubble.media || ({})
                    source: root.imageSource
                    duration: root.duration
                    messageId: root.messageId
                    attachmentId: root.attachmentId
                    maxWidth: root.maxBubble - 24
                    width: implicitWidth
                    height: implicitHeight
                    onOpen: root.mediaTapped(root.messageId)
                }
            }
            TarnPartSlot {
                active: root.bubble.gif !== undefined
                visible: active
                sourceComponent: GifBubble {
                    view: root.bubble.gif || ({})
                    width: implicitWidth
                    height: implicitHeight
                }
            }
            TarnPartSlot {
                active: root.bubble.document !== undefined
                visible: active
                sourceComponent: DocumentTile {
                    view: root.bubble.document || ({})
                    attachmentId: root.attachmentId
                    maxWidth: root.maxBubble - 24
                    width: implicitWidth
                    height: implicitHeight
                }
            }
            TarnPartSlot {
                active: root.hasCard
                visible: active
                width: inner.width
                fillsWidth: true
                sourceComponent: ChatCardView {
                    card: root.bubble.card || ({})
                    tr: Texts.t
                    onOpenLink: url => root.openLink(url)
                    onOpenFile: (id, name) => root.fileTapped(id, name)
                }
            }
            TarnPartSlot {
                active: root.hasContact
                visible: active
                width: Math.min(280, inner.width)
                fillsWidth: true
                sourceComponent: ContactCardView {
                    contact: root.bubble.contact || ({})
                    onCall: number => root.dialTapped(number)
                }
            }
            TarnPartSlot {
                id: attachmentLabel
                active: root.attachmentKind !== "" && root.attachmentKind !== "voice" && root.attachmentKind !== "video_note"
                        && root.bubble.media === undefined
                        && root.bubble.document === undefined
                visible: active
                sourceComponent: TarnLabel {
                    objectName: "chat-attachment-" + root.messageId
                    width: Math.min(implicitWidth, inner.width)
                    elide: Text.ElideMiddle
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                    text: "📎 " + root.attachmentName
                    TapHandler { onTapped: root.mediaTapped(root.messageId) }
                }
            }
            // The body, and under it Read more once a body is cut (made then, see makeReadMore).
            Column {
                id: bodyColumn
                visible: root.bubble.hideBody !== true || root.deleted
                spacing: 4
                Item {
                    id: bodyBox
                    // The body as text, whichever form draws it.
                    readonly property string text: root.bodyText
                    objectName: "chat-text-" + root.messageId
                    readonly property bool collapsed: !root.bodyExpanded && (body.truncated || root.bubble.bodyCut === true)
                    onCollapsedChanged: root.makeReadMore()
                    width: body.width
                    height: body.implicitHeight
                    TarnLabel {
                        id: body
                        objectName: "chat-body-" + root.messageId
                        width: Math.min(implicitWidth, inner.width)
                        wrapMode: Text.Wrap
                        maximumLineCount: root.bodyExpanded ? 1000000 : 14
                        elide: Text.ElideNone
                        font.italic: root.notice
                        color: root.notice ? TarnTokens.textSecondary : TarnTokens.textPrimary
                        textFormat: root.richBody ? Text.RichText : Text.PlainText
                        text: root.richBody ? "<style>a { color: " + TarnTokens.accentText + "; } .mention { color: "
                                              + TarnTokens.accentText + "; font-weight: 600; }</style>"
                                              + (root.wholeBody ? root.bubble.bodyWholeHtml : root.bubble.bodyHtml)
                                            : root.shownText
                        onLinkActivated: link => root.openLink(link)
                        HoverHandler { cursorShape: body.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
                    }
                    // The fade at the cut of a collapsed body.
                    TarnPartSlot {
                        active: bodyBox.collapsed
                        anchors.bottom: parent.bottom
                        width: parent.width
                        fillsWidth: true
                        sourceComponent: Rectangle {
                            height: 24
                            gradient: Gradient {
                                GradientStop { position: 0; color: "transparent" }
                                GradientStop { position: 1; color: bubbleBox.color }
                            }
                        }
                    }
                }
            }
            TarnPartSlot {
                id: decorationColumn
                active: root.decorations.length > 0
                visible: active
                width: inner.width
                fillsWidth: true
                sourceComponent: DecorationList {
                    decorations: root.decorations
                    messageId: root.messageId
                    maxWidth: root.maxBubble - 24
                    onOpenLink: url => root.linkTapped(url)
                    onVote: index => root.pollVote(root.messageId, index)
                    onClosePoll: root.pollClose(root.messageId)
                    onOpenThread: root.threadTapped(root.messageId)
                    onRetry: root.retryTapped(root.messageId)
                    onJoinCall: callId => root.callJoinTapped(callId)
                }
            }
            TarnPartSlot {
                id: reactionsRow
                active: root.reactions.length > 0
                visible: active
                width: inner.width
                fillsWidth: true
                sourceComponent: ReactionsRow {
                    messageId: root.messageId
                    reactions: root.reactions
                    mine: root.myReactions
                    onToggled: emoji => root.reactionTapped(root.messageId, emoji)
                    onWhoReacted: emoji => root.reactorsRequested(root.messageId, emoji)
                }
            }
            TarnPartSlot {
                active: root.bubble.outbox === true && !root.outboxQueued
                visible: active
                sourceComponent: TarnLabel {
                    objectName: "chat-outbox-" + root.messageId
                    textStyle: "caption"
                    color: TarnTokens.textTertiary
                    text: Texts.t("app.convo.outbox")
                }
            }
            // The message's write waits in the outbox: "waiting", or "not sent" with a retry.
            TarnPartSlot {
                active: root.outboxQueued
                visible: active
                anchors.right: parent.right
                sourceComponent: OutboxStatusLine {
                    messageId: root.messageId
                    failed: AuthServices.outbox.failed >= 0 && AuthServices.outbox.isFailed(root.messageId)
                    text: Texts.t(failed ? "app.netstate.not_sent" : "app.netstate.waiting")
                    onRetry: AuthServices.outbox.retry(root.messageId)
                }
            }
            Row {
                id: meta
                anchors.right: parent.right
                spacing: 6
                TarnLabel {
                    visible: root.edited
                    textStyle: "caption"
                    color: TarnTokens.textTertiary
                    text: Texts.t("app.chat.edited")
                }
                TarnLabel {
                    objectName: "chat-time-" + root.messageId
                    textStyle: "caption"
                    color: TarnTokens.textTertiary
                    text: root.time
                }
                TarnLabel {
                    objectName: "chat-ticks-" + root.messageId
                    visible: root.mine && root.bubble.outbox !== true
                    textStyle: "caption"
                    color: root.delivery === "failed" ? TarnTokens.dangerText
                         : root.delivery === "read" ? TarnTokens.accentText : TarnTokens.textTertiary
                    text: root.delivery === "pending" ? "🕓" : root.delivery === "sent" ? "✓"
                        : root.delivery === "failed" ? "! " + Texts.t("app.chat.failed") : "✓✓"
                }
            }
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: root.actions(root.messageId)
        }
        TapHandler {
            onLongPressed: root.actions(root.messageId)
            onDoubleTapped: root.actions(root.messageId)
        }
        // While its actions show, a tap on the bubble only closes them.
        MouseArea {
            objectName: "chat-swipe-close"
            anchors.fill: parent
            visible: root.swipeOffset !== 0 && !root.swiping
            onClicked: root.closeSwipe()
        }
    }
    // The voice note's row: play, the position over its waveform, speed, length, unheard mark.
    Component {
        id: voiceRow
        Row {
            objectName: "chat-voice-" + root.messageId
            spacing: 8
            TarnIconButton {
                objectName: "chat-voice-play-" + root.messageId
                icon: root.playing ? TarnIcons.pause : TarnIcons.play
                tooltip: Texts.t(root.playing ? "app.chat.voice_pause" : "app.chat.voice_play")
                selected: root.playing
                onClicked: root.playTapped(root.messageId)
            }
            // The position: a press or Left/Right moves the held message (another one starts).
            Item {
                id: voiceTrack
                objectName: "chat-voice-slider-" + root.messageId
                anchors.verticalCenter: parent.verticalCenter
                width: root.voiceTrackWidth
                height: 32
                activeFocusOnTab: true
                Accessible.role: Accessible.Slider
                Accessible.name: Texts.t("app.chat.voice_position")
                Keys.onPressed: (e) => {
                    if (e.key === Qt.Key_Right) root.voiceSeek(root.messageId, root.voiceFraction + 0.1)
                    else if (e.key === Qt.Key_Left) root.voiceSeek(root.messageId, root.voiceFraction - 0.1)
                    else return
                    e.accepted = true
                }
                TarnFocusRing { radius: 6 }
                WaveformBars {
                    objectName: "chat-voice-bars"
                    width: parent.width; height: 26
                    anchors.verticalCenter: parent.verticalCenter
                    levels: root.waveform
                    played: root.voiceCurrent ? root.voiceFraction : 0
                }
                Rectangle {
                    objectName: "chat-voice-thumb-" + root.messageId
                    visible: root.voiceCurrent
                    x: voiceTrack.width * root.voiceFraction - 4
                    width: 8; height: 8; radius: 4
                    anchors.verticalCenter: parent.verticalCenter
                    color: TarnTokens.accent
                }
                // A press or a drag seeks; from the right in a right-to-left layout.
                MouseArea {
                    anchors.fill: parent
                    readonly property bool rtl: voiceTrack.LayoutMirroring.enabled || Application.layoutDirection === Qt.RightToLeft
                    function seekAt(x) { root.voiceSeek(root.messageId, ChatBubbles.voiceSeek(x, voiceTrack.width, rtl)) }
                    onClicked: (m) => seekAt(m.x)
                    onPositionChanged: (m) => { if (pressed) seekAt(m.x) }
                }
            }
            TarnButton {
                objectName: "chat-voice-speed-" + root.messageId
                anchors.verticalCenter: parent.verticalCenter
                variant: "ghost"
                size: "small"
                label: root.voiceSpeed
                visible: root.voiceSpeed !== ""
                Accessible.name: Texts.t("app.chat.voice_speed") + " " + root.voiceSpeed
                onClicked: root.voiceSpeedTapped()
            }
            TarnLabel {
                anchors.verticalCenter: parent.verticalCenter
                textStyle: "caption"
                objectName: "chat-voice-time-" + root.messageId
                color: TarnTokens.textSecondary
                text: root.voiceCurrent && root.voicePosition !== "" ? root.voicePosition : root.duration
            }
            Rectangle {
                objectName: "chat-voice-unheard-" + root.messageId
                visible: !root.heard
                anchors.verticalCenter: parent.verticalCenter
                width: 8; height: 8; radius: 4
                color: TarnTokens.accent
            }
        }
    }
}
