pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// One row of the room's list: the day separator and the unread divider above it when they
// fall here, then the message's bubble (MessageBubble), or the member or retention line that
// stands in for it; in an encrypted room, the members' key changes since the older row above
// it (and, on the newest row, those since it below). All decisions come from the row's roles.
// Each of these is made only on the rows that show it.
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
    required property var bubble
    required property var album
    required property var keyNotices
    required property var keyNoticesAfter
    // A key-change notice was tapped: the room's encryption information.
    signal keyNoticeTapped()
    property bool playing: false
    property bool voiceCurrent: false
    property real voiceFraction: 0
    property string voicePosition: ""
    property string voiceSpeed: ""
    signal playTapped(string id)
    signal voiceSeek(string id, real fraction)
    signal voiceSpeedTapped()
    property bool groupLike: true
    property bool current: false
    // Selection mode: a tap picks or unpicks the message instead of acting on it.
    property bool selecting: false
    property bool picked: false
    signal pickToggled(string id)
    property int rev: 0
    signal actions(string id)
    signal quoteTapped(string id)
    signal reactionTapped(string id, string emoji)
    signal reactorsRequested(string id, string emoji)
    signal threadTapped(string id)
    signal linkTapped(string url)
    signal pollVote(string id, int index)
    signal pollClose(string id)
    signal retryTapped(string id)
    // A photo or video of the row: the room opens its viewer.
    signal mediaTapped(string id)
    signal callJoinTapped(string callId)
    signal replyTapped(string id)

    readonly property bool runEnd: row.run === "single" || row.run === "last"
    // Asked once, when the row is made or taken again from the list's pool for another message:
    // whether its message enters animated (the room timeline's takeArrival); without one the
    // row stands as it is.
    property RoomTimeline arrivals: null
    readonly property ArrivalAnimation arrival: ArrivalAnimation {}
    function enter() {
        row.arrival.stand()
        if (row.arrivals && row.arrivals.takeArrival(row.messageId)) row.arrival.play()
    }
    Component.onCompleted: row.enter()
    ListView.onReused: row.enter()

    objectName: "chat-row-" + row.messageId
    Rectangle {
        objectName: "chat-picked-" + row.messageId
        visible: row.picked
        anchors.fill: parent
        color: TarnTokens.accentSubtle
    }
    MouseArea {
        objectName: "chat-pick-" + row.messageId
        visible: row.selecting
        anchors.fill: parent
        z: 10
        onClicked: row.pickToggled(row.messageId)
    }
    width: ListView.view ? ListView.view.width : 400
    height: column.implicitHeight + (row.runEnd ? 8 : 2)

    Column {
        id: column
        width: parent.width
        spacing: 4

        TarnPartSlot {
            active: row.dayKey !== "" || row.dayText !== ""
            visible: active
            width: parent.width
            fillsWidth: true
            sourceComponent: Item {
                implicitHeight: 36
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
                        text: row.dayKey !== "" ? Texts.t(row.dayKey) : row.dayText
                    }
                }
            }
        }
        Repeater {
            model: row.keyNotices
            delegate: E2eNotice {
                required property var modelData
                objectName: modelData.key
                width: column.width
                warning: true
                tappable: true
                text: Texts.t(modelData.textKey, { "name": modelData.name })
                onTapped: row.keyNoticeTapped()
            }
        }
        TarnPartSlot {
            active: row.unreadDivider
            visible: active
            width: parent.width
            fillsWidth: true
            sourceComponent: Item {
                implicitHeight: 28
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
                        text: Texts.t("app.chat.unread")
                    }
                }
            }
        }

        TarnPartSlot {
            active: row.bubble.kind === "member"
            visible: active
            width: parent.width
            fillsWidth: true
            sourceComponent: MemberLineView {
                view: row.bubble
                messageId: row.messageId
                tr: Texts.t
            }
        }
        TarnPartSlot {
            active: row.bubble.kind === "retention"
            visible: active
            width: parent.width
            fillsWidth: true
            sourceComponent: RetentionNotice {
                view: row.bubble
                messageId: row.messageId
            }
        }
        MessageBubble {
            objectName: "chat-row-bubble-" + row.messageId
            visible: row.bubble.kind !== "member" && row.bubble.kind !== "retention"
            opacity: row.arrival.t
            transform: Translate { y: row.arrival.rise }
            width: parent.width
            height: visible ? implicitHeight : 0
            messageId: row.messageId
            text: row.text
            textKey: row.textKey
            senderName: row.senderName
            mine: row.mine
            time: row.time
            delivery: row.delivery
            run: row.run
            edited: row.edited
            deleted: row.deleted
            quoteId: row.quoteId
            quoteName: row.quoteName
            quoteText: row.quoteText
            quoteKey: row.quoteKey
            reactions: row.reactions
            myReactions: row.myReactions
            attachmentKind: row.attachmentKind
            attachmentName: row.attachmentName
            highlighted: row.highlighted
            waveform: row.waveform
            duration: row.duration
            heard: row.heard
            imageSource: row.imageSource
            attachmentId: row.attachmentId
            hasLocation: row.hasLocation
            lat: row.lat
            lon: row.lon
            locationLabel: row.locationLabel
            transcript: row.transcript
            transcriptStatus: row.transcriptStatus
            bubble: row.bubble
            album: row.album
            groupLike: row.groupLike
            playing: row.playing
            voiceCurrent: row.voiceCurrent
            voiceFraction: row.voiceFraction
            voicePosition: row.voicePosition
            voiceSpeed: row.voiceSpeed
            rev: row.rev
            focusShown: row.current && row.ListView.view !== null && row.ListView.view.activeFocus
            onActions: id => row.actions(id)
            onQuoteTapped: id => row.quoteTapped(id)
            onReactionTapped: (id, emoji) => row.reactionTapped(id, emoji)
            onReactorsRequested: (id, emoji) => row.reactorsRequested(id, emoji)
            onThreadTapped: id => row.threadTapped(id)
            onPlayTapped: id => row.playTapped(id)
            onVoiceSeek: (id, fraction) => row.voiceSeek(id, fraction)
            onVoiceSpeedTapped: row.voiceSpeedTapped()
            onLinkTapped: url => row.linkTapped(url)
            onPollVote: (id, index) => row.pollVote(id, index)
            onPollClose: id => row.pollClose(id)
            onRetryTapped: id => row.retryTapped(id)
            onMediaTapped: id => row.mediaTapped(id)
            onCallJoinTapped: callId => row.callJoinTapped(callId)
            onReplyTapped: id => row.replyTapped(id)
        }
        Repeater {
            model: row.keyNoticesAfter
            delegate: E2eNotice {
                required property var modelData
                objectName: modelData.key
                width: column.width
                warning: true
                tappable: true
                text: Texts.t(modelData.textKey, { "name": modelData.name })
                onTapped: row.keyNoticeTapped()
            }
        }
    }
}
