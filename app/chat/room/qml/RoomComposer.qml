pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// The room's composer: the bar (field, send with its long press, emoji, attach, stickers and the
// microphone), the lines over the field (encrypted attachments off, editing, replying, urgent),
// the mention list, and the voice recording row the bar shows while a recording is locked.
Column {
    id: composer
    required property ChatRoomScreenState screen
    readonly property RoomComposerState state: composer.screen.composer
    required property VoiceHoldState hold
    required property NoteRecorder recorder
    property bool trayOpen: false
    // The text field, for the room's focus and text changes.
    readonly property alias input: composerBar.input
    signal emojiAsked()
    signal attachAsked()
    signal stickersAsked()
    signal sendAsked()
    signal sendLaterAsked()
    // A row of the mention list: a person (`userId`) or the whole room (`scope`).
    signal mentionPicked(var row)
    // The field's "@query" before the caret, none while the field has no focus.
    function queryMentions() {
        composer.screen.mentions.setQuery(composerBar.input.text, composerBar.input.activeFocus ? composerBar.input.cursorPosition : -1)
    }
    ComposerBar {
        id: composerBar
        objectName: "chat-composer"
        visible: composer.screen.timeline.loaded && composer.screen.standing.mayPost && !composer.screen.selection.selecting
        width: parent.width
        fieldKey: "chat-composer-input"
        sendKey: "chat-composer-send"
        attachKey: "chat-attach"
        hint: Texts.t("app.chat.composer_hint")
        canSend: composer.state.sendable(composerBar.text)
        sendLabel: composer.state.editId !== "" ? Texts.t("app.chat.save") : Texts.t("app.chat.send")
        sendIcon: composer.state.editId !== "" ? TarnIcons.pencil : TarnIcons.send
        readonly property bool locked: composer.screen.uploads.recordingVoice && !composer.hold.holding
        hasEmoji: !composer.screen.uploads.recordingVoice
        // Uploads are not encrypted.
        hasAttach: !composer.screen.standing.encrypted && !composer.screen.uploads.recordingVoice
        attachBusy: composer.screen.uploads.uploading
        // GIFs and stickers would reach the server in the clear.
        hasStickers: !composer.screen.standing.encrypted && composer.state.editId === "" && !composer.screen.uploads.recordingVoice
        stickersOpen: composer.trayOpen
        micButton: composer.screen.standing.encrypted || composerBar.locked || composer.screen.uploads.uploading ? null
                 : composer.recorder.videoMode ? videoNoteButton : voiceButton
        recorderView: composerBar.locked ? voiceRow : null
        counter: composer.state.sizeNearLimit(composerBar.text) > 0
                 ? Texts.t("app.convo.size_near_limit", { used: composer.state.sizeNearLimit(composerBar.text), max: 64 }) : ""
        onEmoji: composer.emojiAsked()
        onAttach: composer.attachAsked()
        onStickers: composer.stickersAsked()
        onSend: composer.sendAsked()
        // A long press on send picks a time to send it later (not while editing, nor in a
        // room that may be encrypted: the server would keep the text in the clear).
        hasSendLongPress: composer.state.editId === "" && !composer.screen.standing.encrypted
        onSendLongPress: composer.sendLaterAsked()
        onEdited: (text) => { composer.state.edited(text); composer.state.saveDraft(text) }
        onFieldKeyPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                if (event.modifiers & Qt.ShiftModifier) return
                event.accepted = true
                if (mentions.count > 0) { composer.mentionPicked(mentions.itemAt(0).choice); return }
                composer.sendAsked()
            }
        }
        TarnLabel {
            objectName: "chat-e2e-attachments-off"
            visible: composer.screen.standing.encrypted
            x: 16; width: parent.width - 32
            bottomPadding: 6
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: Texts.t("app.chat_x.e2e_attachments_off")
        }
        // Editing and replying may both be under way; each has its banner.
        Rectangle {
            objectName: "chat-editing"
            visible: composer.state.editId !== ""
            width: parent.width; height: visible ? 44 : 0
            color: TarnTokens.fill
            TarnLabel {
                x: 16; anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 72
                elide: Text.ElideRight
                text: composer.state.editId !== "" ? Texts.t("app.chat.editing") + " — " + composer.screen.timeline.textOf(composer.state.editId) : ""
            }
            TarnIconButton {
                objectName: "chat-edit-cancel"
                anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.close
                tooltip: Texts.t("app.chat.cancel")
                onClicked: { composer.state.cancelEdit(); composerBar.input.text = composer.state.draftText() }
            }
        }
        Rectangle {
            objectName: "chat-reply-banner"
            visible: composer.state.replyId !== ""
            width: parent.width; height: visible ? 44 : 0
            color: TarnTokens.fill
            TarnLabel {
                x: 16; anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 72
                elide: Text.ElideRight
                text: Texts.t("app.chat.replying_to", { name: composer.state.replyName }) + " — " + composer.state.replyText
            }
            TarnIconButton {
                objectName: "chat-reply-cancel"
                anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.close
                tooltip: Texts.t("app.chat.cancel")
                onClicked: composer.state.cancelReply()
            }
        }
        Rectangle {
            objectName: "chat-urgent-on"
            visible: composer.state.urgentNext
            width: parent.width; height: visible ? 40 : 0
            color: TarnTokens.fill
            TarnIcon {
                x: 16; anchors.verticalCenter: parent.verticalCenter
                code: TarnIcons.warning
                size: 18
                color: TarnTokens.dangerText
            }
            TarnLabel {
                x: 44; anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - urgentOff.width - 24
                elide: Text.ElideRight
                text: Texts.t("app.chat_collab.urgent_next")
            }
            TarnButton {
                id: urgentOff
                objectName: "chat-urgent-off"
                anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
                variant: "ghost"
                size: "small"
                label: Texts.t("app.chat_collab.urgent_off")
                onClicked: { composer.state.toggleUrgent(); composerBar.input.forceActiveFocus() }
            }
        }
        Column {
            objectName: "chat-mention-list"
            width: parent.width
            visible: mentions.count > 0
            // The suggestions follow the text, the caret and the focus of the field.
            Connections {
                target: composerBar.input
                function onTextChanged() { composer.queryMentions() }
                function onCursorPositionChanged() { composer.queryMentions() }
                function onActiveFocusChanged() { composer.queryMentions() }
            }
            Repeater {
                id: mentions
                model: composer.screen.mentions.rows
                delegate: Rectangle {
                    id: mention
                    required property string memberId
                    required property string scope
                    required property string memberName
                    required property int index
                    readonly property var choice: ({ userId: mention.memberId, scope: mention.scope, name: mention.memberName })
                    objectName: mention.scope !== "" ? "chat-mention-scope-" + mention.scope : "chat-mention-" + mention.memberId
                    width: composerBar.width; height: 40
                    color: mention.index === 0 ? TarnTokens.accentSubtle : TarnTokens.surface
                    TarnLabel {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: mention.scope !== ""
                              ? "@" + mention.scope + " · " + Texts.t("app.chat_collab.scope_" + mention.scope)
                              : "@" + mention.memberName
                    }
                    TapHandler { onTapped: composer.mentionPicked(mention.choice) }
                }
            }
        }
    }
    // The microphone and the recording row, kept here until the bar places them.
    Item {
        visible: false
        width: 0; height: 0
        VoiceRecordButton {
            id: voiceButton
            hold: composer.hold
            elapsed: composer.screen.uploads.voiceElapsed
            levels: composer.screen.uploads.voiceLevels
            stripWidth: composerBar.width - 16
            canSwitch: composer.recorder.offered
            onSwitchMode: composer.recorder.toggleMode()
        }
        VideoNoteButton { id: videoNoteButton; recorder: composer.recorder }
        Item {
            id: voiceRow
            objectName: "chat-voice-recording"
            Row {
                x: 12; anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                TarnIconButton {
                    objectName: "chat-voice-cancel"
                    icon: TarnIcons.close
                    tooltip: Texts.t("app.chat_x.voice_cancel")
                    onClicked: composer.screen.uploads.cancelVoice()
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14; height: 14; radius: 7
                    color: TarnTokens.danger
                    SequentialAnimation on opacity {
                        running: composer.screen.uploads.recordingVoice && !TarnTheme.reduceMotion
                        loops: Animation.Infinite
                        NumberAnimation { from: 1; to: 0.35; duration: 450 }
                        NumberAnimation { from: 0.35; to: 1; duration: 450 }
                    }
                }
                TarnLabel {
                    objectName: "chat-voice-elapsed"
                    anchors.verticalCenter: parent.verticalCenter
                    text: composer.screen.uploads.voiceElapsed
                }
                // The last 40 levels, every one as played.
                WaveformBars {
                    objectName: "chat-voice-levels"
                    anchors.verticalCenter: parent.verticalCenter
                    width: composer.screen.uploads.voiceLevels.length * 5
                    height: 24
                    fitted: false
                    levels: composer.screen.uploads.voiceLevels
                    played: 1
                }
            }
            TarnIconButton {
                objectName: "chat-voice-send"
                anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.check
                filled: true
                tooltip: Texts.t("app.chat_x.voice_send")
                onClicked: composer.screen.uploads.sendVoice()
            }
        }
    }
}
