pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Tarn.Chat
import Tarn.Design
import Tarn.Registry

// Route "/chat/:id" (and "/chat/:id/thread/:root" with that thread open): one chat room. The header (back, title, members), the message list
// (newest at the bottom, history paged in as the list nears its top), the composer with its
// reply and edit banners and mention suggestions (RoomComposer), the message action sheet and the
// thread panel. Keyboard: Tab reaches the list and the composer; Up/Down walk the messages, Return
// or the menu key opens a message's actions; Esc closes the sheet, the thread, then the page.
Item {
    id: page
    property var route
    // Shown beside the messages hub's list rather than as its own page.
    property bool embedded: false
    readonly property string roomId: page.route && page.route.params ? page.route.params.id || "" : ""
    readonly property string threadRoot: page.route && page.route.params ? page.route.params.root || "" : ""
    readonly property int rev: ShellServices.textRevision
    readonly property bool canGoBack: ShellServices.router.canPop
    // The composer's text field.
    readonly property alias composer: roomComposer.input
    function back() { if (page.canGoBack) ShellServices.router.pop(); else ShellServices.go("/home") }
    objectName: "chat-room-screen"

    ChatRoomScreenState {
        id: room
        showing: page.visible
        heading.youText: Texts.t("app.chat.you")
        heading.separatorText: Texts.t("app.chat_members.separator")
    }
    RoomCallBannerState { id: callState; screen: room; youText: Texts.t("app.chat.you") }
    RoomPresenceState { id: presence; screen: room }
    RoomHeaderState { id: headerState; screen: room }
    // Read only for an encrypted room: whether the other devices' keys were verified.
    RoomEncryptionState { id: encryption; roomId: room.standing.encrypted ? page.roomId : "" }
    LocationSheet { id: locationSheet; sheet: LocationSheetState { screen: room } }
    ShareContactSheet { id: contactSheet; host: page; sheet: ShareContactSheetState { screen: room } }
    DriveFileSheet { id: driveSheet; sheet: DriveFilePickerState { id: driveState; screen: room } }
    EmailMessageSheet { id: emailSheet; host: page; sheet: EmailSheetState { id: emailState; screen: room } }
    TaskDialog { id: taskDialog; host: page; dialog: TaskDialogState { screen: room } }
    MessageDeleteState { id: deleteState; screen: room; onPickedAsked: deleteConfirm.open() }
    RetentionSheet { id: retentionSheet; sheet: RoomRetentionState { id: retentionState; screen: room } }
    VoiceHoldState { id: voiceHold; screen: room }
    // Video notes from the camera; the note button records them in video mode.
    NoteRecorder { id: noteRecorder; screen: room; onToast: (key) => page.toast(Texts.t(key)) }
    // The composer's tray of GIFs and stickers (under the composer while open).
    StickerPanelState { id: stickerState; screen: room; reduceMotion: TarnTheme.reduceMotion }
    property bool trayOpen: false
    // The AI assists (a draft reply, a summary, a translation, the device's reply suggestions)
    // come from the AI feature in the room's part slot; chat does not import that feature, so
    // the part is typed loosely, and none while the feature is not built in.
    readonly property var ai: aiSlot.item
    Loader {
        id: aiSlot
        // Over the page, as its sheets place themselves in their parent.
        anchors.fill: parent
        source: ShellServices.featurePage("room-ai")
        onLoaded: {
            page.ai.screen = room
            page.ai.composer = page.composer
            page.ai.used.connect((text) => { if (text !== "") { page.composer.text = text; page.composer.cursorPosition = text.length } })
            page.ai.toast.connect((key) => page.toast(Texts.t(key)))
        }
    }
    function toggleTray() {
        if (page.trayOpen) { page.closeTray(); page.composer.forceActiveFocus(); return }
        page.trayOpen = true
        stickerState.open()
        const tray = stickerTray.item as StickerPanel
        tray.focusFirst()
    }
    function closeTray() { if (!page.trayOpen) return; page.trayOpen = false; stickerState.close() }
    // Writing again closes the tray.
    Connections {
        target: page.composer
        function onActiveFocusChanged() { if (page.composer.activeFocus) page.closeTray() }
    }
    RoomMenuState {
        id: menuState
        screen: room
        narrow: header.narrow
        deviceSummary: page.ai ? page.ai.deviceSummarises : false
        onOpenRequested: (location) => ShellServices.push(location)
        // Beside the hub's list the room's pane stays until the list moves on.
        onCloseRoom: if (!page.embedded) page.back()
    }
    function menuItems(entries) {
        const out = []
        for (let i = 0; i < entries.length; ++i) {
            const e = entries[i]
            out.push({ value: e.value, label: Texts.t(e.labelKey), key: e.key, destructive: e.destructive })
        }
        return out
    }
    function runMenu(value) {
        if (value === "voiceCall") room.calling.startRoomCall(false)
        else if (value === "videoCall") room.calling.startRoomCall(true)
        else if (value === "shared") ShellServices.push("/chat/" + encodeURIComponent(page.roomId) + "/shared")
        else if (value === "mentionRule") ruleSheet.open()
        else if (value === "summary" && page.ai) page.ai.summarize()
        else menuSheets.run(value)
    }
    Component.onCompleted: {
        room.start(page.roomId)
        room.shownThread.openOnLoad(page.threadRoot)
    }
    Component.onDestruction: room.end()
    onRoomIdChanged: room.start(page.roomId)

    Connections {
        target: room
        function onToastRequested(key, args) { page.toast(Texts.t(key, args)) }
    }
    Connections {
        target: room.jump
        function onReady(row) {
            if (row < 0) return
            list.positionViewAtIndex(row, ListView.Center)
            list.currentIndex = row
        }
    }
    Connections {
        target: room.actions
        function onReceiptsReady() { receiptsPopup.open() }
    }
    Connections {
        target: room.shownThread
        // A reply also meant for the room was refused: its text comes back to the field.
        function onReplyFailed(text) { if (threadPanel.item) (threadPanel.item as RoomThreadPanel).takeBack(text) }
    }
    Connections {
        target: room.calling
        function onTargetsReady() { callSheet.open() }
    }
    Connections {
        target: room.composer
        function onCleared() { page.composer.text = "" }
        function onDraftRestored(text) { if (page.composer.text === "") { page.composer.text = text; page.composer.cursorPosition = text.length } }
    }

    // Only the room on top answers (a hidden room below another page would make Esc ambiguous).
    Shortcut {
        sequences: ["Esc"]
        enabled: page.visible
        onActivated: {
            if (page.ai && page.ai.anyOpen) page.ai.closeTop()
            else if (page.trayOpen) { page.closeTray(); page.composer.forceActiveFocus() }
            else if (mediaSheet.opened) mediaSheet.close()
            else if (menuSheets.anyOpen) menuSheets.closeTop()
            else if (sheet.opened) sheet.close()
            else if (receiptsPopup.opened) receiptsPopup.close()
            else if (callSheet.opened) callSheet.close()
            else if (deleteConfirm.opened) deleteConfirm.close()
            else if (emojiSheet.opened) emojiSheet.close()
            else if (timeSheet.opened) timeSheet.close()
            else if (pollSheet.opened) pollSheet.close()
            else if (room.shownThread.rootId !== "") room.shownThread.close()
            else if (room.selection.selecting) room.selection.close()
            else if (room.composer.editId !== "") { room.composer.cancelEdit(); page.composer.text = room.composer.draftText() }
            else if (room.composer.replyId !== "") room.composer.cancelReply()
            else page.back()
        }
    }

    Rectangle { anchors.fill: parent; color: TarnTokens.background }

    // Files dropped anywhere on the room are sent to it (the zone lies over the room to outline it).
    FileDropZone {
        anchors.fill: parent
        z: 100
        enabled: room.timeline.loaded && room.standing.mayPost && !room.standing.encrypted
        onFilesDropped: (urls) => room.uploads.attachFiles(urls)
    }
    FileDialog {
        id: galleryPicker
        objectName: "chat-gallery-picker"
        fileMode: FileDialog.OpenFiles
        title: Texts.t("app.chat_x.photo_video")
        nameFilters: attachMenu.galleryFilters
        // Shown before they go; a pick made from the preview adds to it.
        onAccepted: {
            if (mediaSheet.opened) mediaPick.add(galleryPicker.selectedFiles)
            else { mediaPick.begin(galleryPicker.selectedFiles); if (mediaPick.count > 0) mediaSheet.open() }
        }
    }
    // The composer's attach sheet; the composer has the keyboard again when it closes.
    ChatAttachMenu { id: attachMenu }
    RoomAttachSheet {
        id: attachSheet
        onAboutToShow: attachSheet.items = page.attachItems()
        onClosed: if (!pollSheet.opened && !timeSheet.opened) page.composer.forceActiveFocus()
        onChosen: (key) => {
            if (key === "gallery") galleryPicker.open()
            else if (key === "file") picker.open()
            else if (key === "poll") pollSheet.open()
            else if (key === "later") page.openTimeSheet("later", "")
            else if (key === "location") locationSheet.open()
            else if (key === "contact") contactSheet.open()
            else if (key === "drive") driveSheet.open()
            else if (key === "urgent") room.composer.toggleUrgent()
            else if (key === "ai-draft" && page.ai) page.ai.draft("")
            else if (key === "ai-replies" && page.ai) page.ai.suggest()
        }
    }
    FileDialog {
        id: picker
        objectName: "chat-file-picker"
        fileMode: FileDialog.OpenFiles
        title: Texts.t("app.chat.attach")
        onAccepted: room.uploads.attachFiles(picker.selectedFiles)
    }

    RoomHeaderBar {
        id: header
        width: parent.width
        screen: room
        roomMarks: headerState
        menu: menuState
        embedded: page.embedded
        roomId: page.roomId
        verified: encryption.verified
        menuEntries: page.menuItems(menuState.items)
        onBackAsked: page.back()
        onMenuChosen: (value) => page.runMenu(value)
        onSearchAsked: finderPopup.open()
    }

    RoomCallStrip {
        id: callStrip
        anchors { top: header.bottom; left: parent.left; right: parent.right }
        screen: room
        call: callState
        marks: headerState
        menu: menuState
    }
    PinnedBar {
        id: pinnedBar
        anchors { top: callStrip.bottom; left: parent.left; right: parent.right }
        view: room.banners.pinnedBar
        rev: page.rev
        onOpen: room.banners.openPin()
        onUnpin: (id) => room.banners.setPinned(id, false)
    }
    RetentionBanner {
        id: retentionBanner
        anchors { top: pinnedBar.bottom; left: parent.left; right: parent.right }
        view: room.banners.retentionBanner
        rev: page.rev
        onTapped: retentionState.begin()
    }

    TarnNotice {
        id: notice
        objectName: "chat-notice"
        anchors { top: retentionBanner.bottom; left: parent.left; right: parent.right; margins: 8 }
        visible: room.sendLine.noticeKey !== ""
        height: visible ? implicitHeight : 0
        tone: "warning"
        message: room.sendLine.noticeKey !== "" ? Texts.t(room.sendLine.noticeKey) : ""
        TapHandler { onTapped: room.sendLine.clearNotice() }
    }

    TarnLabel {
        objectName: "chat-load-error"
        anchors.centerIn: list
        visible: room.timeline.loadErrorKey !== ""
        text: room.timeline.loadErrorKey !== "" ? Texts.t(room.timeline.loadErrorKey) : ""
        color: TarnTokens.dangerText
    }
    TarnSpinner {
        anchors.centerIn: list
        visible: room.timeline.loading
    }
    RoomLatestButton {
        // Over the list, which is declared after it.
        z: 5
        anchors { right: list.right; bottom: list.bottom; rightMargin: 16; bottomMargin: 12 }
        screen: room
        onClicked: list.scrollToLatest()
    }
    // An encrypted room without messages: its key changes at the list's foot.
    Column {
        objectName: "chat-empty-key-changes"
        z: 5
        anchors { left: list.left; right: list.right; bottom: list.bottom }
        visible: emptyNotices.count > 0
        Repeater {
            id: emptyNotices
            model: room.emptyKeyNotices
            delegate: E2eNotice {
                required property string noticeKey
                required property string noticeName
                required property string noticeTextKey
                objectName: noticeKey
                width: list.width
                warning: true
                tappable: true
                text: Texts.t(noticeTextKey, { "name": noticeName })
                onTapped: ShellServices.push("/chat/" + encodeURIComponent(page.roomId) + "/details")
            }
        }
    }

    ListView {
        id: list
        objectName: "chat-message-list"
        anchors { top: notice.bottom; left: parent.left; right: threadPanel.visible ? threadPanel.left : parent.right; bottom: bottomArea.top }
        clip: true
        verticalLayoutDirection: ListView.BottomToTop
        model: room.timeline.rows
        activeFocusOnTab: true
        keyNavigationEnabled: true
        highlightMoveDuration: 0
        currentIndex: -1
        reuseItems: true
        cacheBuffer: 600
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: Accessible.List
        Accessible.name: Texts.t("app.chat.messages")
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
        // Up goes back in time, which the bottom-up list lays out above.
        Keys.onUpPressed: if (currentIndex < count - 1) currentIndex++
        Keys.onDownPressed: if (currentIndex > 0) currentIndex--
        Keys.onReturnPressed: if (currentIndex >= 0) page.openActions((list.currentItem as ChatMessageRow).messageId)
        Keys.onEnterPressed: if (currentIndex >= 0) page.openActions((list.currentItem as ChatMessageRow).messageId)
        Keys.onMenuPressed: if (currentIndex >= 0) page.openActions((list.currentItem as ChatMessageRow).messageId)
        // Space picks the focused message (and starts selection mode).
        Keys.onSpacePressed: {
            if (currentIndex < 0) return
            const id = (list.currentItem as ChatMessageRow).messageId
            if (room.selection.selecting) room.selection.toggle(id)
            else room.selection.start(id)
        }
        onCurrentIndexChanged: if (currentIndex >= count - 3 && room.timeline.hasOlder) room.timeline.loadOlder()
        onAtYBeginningChanged: if (atYBeginning && room.timeline.hasOlder) room.timeline.loadOlder()
        onContentYChanged: {
            if (room.timeline.hasOlder && !room.timeline.loadingOlder && contentY - originY < list.olderAhead) room.timeline.loadOlder()
            list.followDays()
        }
        // Rows laid out or added after a scroll move the newest message away without a scroll.
        onFromLatestChanged: room.scroll.awayFromLatest = list.fromLatest > 320
        // The sticky day header reads the rows at the top edge and 44 px below it.
        function followDays() {
            const top = list.indexAt(list.width / 2, list.contentY)
            const near = list.indexAt(list.width / 2, list.contentY + 44)
            const a = list.itemAtIndex(top)
            const b = list.itemAtIndex(near)
            room.scroll.followTopRows(top, a ? a.y - list.contentY : 0, near, b ? b.y - list.contentY : 0)
        }
        // Older pages are asked for this far above the top edge, so that a fast flick finds them loaded.
        readonly property real olderAhead: Math.max(2000, list.height * 3)
        // How far the view is from the newest message (the list's bottom end).
        readonly property real fromLatest: list.originY + list.contentHeight - list.contentY - list.height
        // Rows above are laid out lazily, so the end is found again once the glide stops.
        NumberAnimation { id: toLatest; target: list; property: "contentY"; duration: 320; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0, 0.2, 1, 1, 1]; onFinished: list.positionViewAtBeginning() }
        function scrollToLatest() {
            toLatest.stop()
            if (TarnTheme.reduceMotion || list.fromLatest > 4000) { list.positionViewAtBeginning(); return }
            toLatest.to = list.originY + list.contentHeight - list.height
            toLatest.start()
        }
        // Older messages load above the oldest row shown.
        topMargin: (room.timeline.loadingOlder ? 40 : 0) + (e2eNotice.visible ? e2eNotice.height : 0)
                   + (createdLine.visible ? createdLine.height : 0)
        TarnSpinner {
            parent: list.contentItem
            x: (list.width - width) / 2
            y: list.originY - 40 + (40 - height) / 2
            visible: room.timeline.loadingOlder
        }
        delegate: ChatMessageRow {
            groupLike: room.heading.groupLike
            rev: page.rev
            arrivals: room.timeline
            current: ListView.isCurrentItem
            selecting: room.selection.selecting
            picked: room.selection.revision >= 0 && room.selection.isSelected(messageId)
            onPickToggled: (id) => room.selection.toggle(id)
            onActions: (id) => page.openActions(id)
            onQuoteTapped: (id) => room.jump.to(id)
            onReactionTapped: (id, emoji) => room.actions.toggleReaction(id, emoji)
            onReactorsRequested: (id, emoji) => page.openReactors(id, emoji)
            onThreadTapped: (id) => room.shownThread.open(id)
            playing: room.playback.playingId === messageId && !room.playback.paused
            voiceCurrent: room.playback.playingId === messageId
            voiceFraction: room.playback.playingId === messageId ? room.playback.fraction : 0
            voicePosition: room.playback.playingId === messageId ? room.playback.position : ""
            voiceSpeed: room.playback.speedLabel
            onPlayTapped: (id) => room.playback.toggle(id)
            onVoiceSeek: (id, fraction) => room.playback.seek(id, fraction)
            onVoiceSpeedTapped: room.playback.cycleSpeed()
            // Every link of a message goes through the shell's link check.
            onLinkTapped: (url) => ShellServices.openExternalLink(url)
            onPollVote: (id, index) => room.actions.votePoll(id, index)
            onPollClose: (id) => room.actions.closePoll(id)
            onRetryTapped: (id) => room.actions.retry(id)
            onMediaTapped: (id) => viewing.openFromRoom(room, id)
            onCallJoinTapped: (callId) => callState.join(callId)
            onReplyTapped: (id) => { room.composer.reply(id); page.composer.forceActiveFocus() }
            onKeyNoticeTapped: ShellServices.push("/chat/" + encodeURIComponent(page.roomId) + "/details")
        }
        // An encrypted room says so above its first message.
        E2eNotice { id: e2eNotice; parent: list.contentItem; objectName: "chat-e2e-notice"; width: list.width; y: list.originY - height; visible: presence.encrypted && !room.timeline.hasOlder; text: Texts.t("app.chat_x.e2e_notice") }
        // Who created the group, above everything else once the history is read to its start.
        MemberLineView {
            id: createdLine
            parent: list.contentItem
            visible: room.heading.createdLineShown
            width: list.width
            height: visible ? implicitHeight : 0
            y: list.originY - height - (e2eNotice.visible ? e2eNotice.height : 0)
            view: room.heading.createdLine
            messageId: "created"
            tr: Texts.t
        }
    }
    // The day of the messages at the list's top, while it scrolls.
    Rectangle {
        id: stickyDay
        anchors { top: list.top; topMargin: 6; horizontalCenter: list.horizontalCenter }
        width: stickyDayLabel.implicitWidth + 24; height: 24; radius: 12
        color: TarnTokens.fill
        opacity: room.scroll.stickyDayShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 200 } }
        TarnLabel {
            id: stickyDayLabel
            objectName: "convo-sticky-day"
            anchors.centerIn: parent
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: room.scroll.stickyDayKey !== "" ? Texts.t(room.scroll.stickyDayKey) : room.scroll.stickyDayText
        }
    }

    function openActions(id) {
        const own = emailState.withEmail(room.actions.offered(id), id)
        const actions = page.ai ? page.ai.messageActions(own) : own
        if (actions.length === 0) return
        sheet.show(id, actions)
    }
    function act(action, id) {
        sheet.close()
        if (action === "reply") { room.composer.reply(id); page.composer.forceActiveFocus() }
        else if (action === "thread") room.shownThread.open(id)
        else if (action === "edit") { const text = room.composer.beginEdit(id); if (text !== "") { page.composer.text = text; page.composer.forceActiveFocus() } }
        else if (action === "delete") deleteState.remove(id)
        else if (action === "hide") deleteState.hide(id)
        else if (action === "copy") { clip.text = room.timeline.textOf(id); clip.selectAll(); clip.copy() }
        else if (action === "retry") room.actions.retry(id)
        else if (action === "remove") room.actions.removePending(id)
        else if (action === "reactors") page.openReactors(id, "")
        else if (action === "pin" || action === "unpin") room.banners.setPinned(id, action === "pin")
        else if (action === "forward") forwardPopup.show([id])
        else if (action === "remind") page.openTimeSheet("remind", id)
        else if (action === "task") taskDialog.dialog.begin(id)
        else if (action === "star" || action === "unstar") room.actions.setStarred(id, action === "star")
        else if (action === "select") room.selection.start(id)
        else if (action === "seen") room.actions.showReceipts(id)
        else if (action === "email") emailSheet.begin(id)
        else if (action === "translate" && page.ai) page.ai.translate(id)
        else if (action === "ai-draft" && page.ai) page.ai.draft(id)
    }
    // A button of the selection bar.
    function selectAct(button) {
        const ids = room.selection.inOrder()
        const id = ids.length === 1 ? ids[0] : ""
        if (button.id === "forward") { forwardPopup.show(ids); return }
        if (button.id === "copy") { clip.text = room.selection.copyPicked(); clip.selectAll(); clip.copy(); return }
        if (button.id === "delete") { deleteState.removePicked(); return }
        room.selection.close()
        if (button.id === "reply") { room.composer.cancelEdit(); room.composer.reply(id); page.composer.forceActiveFocus() }
        else if (button.id === "pin") room.banners.setPinned(id, button.labelKey === "app.chat_rich.pin")
        else if (button.id === "edit") page.act("edit", id)
        else if (button.id === "info") room.actions.showReceipts(id)
        else if (button.id === "more") page.openActions(id)
        else if (button.id === "sticker-fav") room.selection.toggleStickerFavourite(id)
    }
    RoomCallTargetSheet { id: callSheet; screen: room }
    RoomReceiptsSheet { id: receiptsPopup; screen: room; restoreFocus: list }
    MessageDeleteDialogs { anchors.fill: parent; z: 200; host: page; deletion: deleteState }
    RoomDeletePickedDialog { id: deleteConfirm; screen: room }
    // The attach sheet's entries: photos and files, then the room's own (poll, send later).
    function attachItems() {
        const out = []
        const media = attachMenu.items(room.standing.encrypted, room.heading.groupLike, page.composer.text, room.timeline.count > 0, driveState.offered)
        for (let i = 0; i < media.length; ++i) out.push(media[i])
        const extras = room.composer.attachExtras(page.composer.text)
        for (let i = 0; i < extras.length; ++i) out.push(extras[i])
        const ai = page.ai ? page.ai.attachItems() : []
        for (let i = 0; i < ai.length; ++i) out.push(ai[i])
        return out
    }
    // The emoji picker for the composer ("") or for a reaction to a message.
    function openEmoji(messageId) {
        emojiSheet.messageId = messageId
        emojiSheet.restoreFocus = messageId === "" ? page.composer : list
        emojiSheet.open()
    }
    function emojiPicked(emoji) {
        if (emojiSheet.messageId !== "") { room.actions.toggleReaction(emojiSheet.messageId, emoji); return }
        page.placeMention(room.composer.insertText(page.composer.text, page.composer.selectionStart, page.composer.selectionEnd, emoji))
    }
    function openTimeSheet(mode, messageId) {
        timeSheet.mode = mode
        timeSheet.messageId = messageId
        timeSheet.restoreFocus = mode === "later" ? page.composer : list
        timeSheet.open()
    }
    function timeChosen(choice, at) {
        if (timeSheet.mode === "later") {
            if (choice === "custom" && !room.composer.isAhead(at)) return
            room.composer.sendLater(page.composer.text, at)
        } else {
            room.actions.remind(timeSheet.messageId, choice, at)
        }
    }
    EmojiPickerSheet {
        id: emojiSheet
        property string messageId: ""
        onPicked: (emoji) => page.emojiPicked(emoji)
    }
    RoomTimeSheet {
        id: timeSheet
        property string messageId: ""
        screen: room
        onChosen: (choice, at) => page.timeChosen(choice, at)
    }
    RoomMentionRuleSheet { id: ruleSheet; screen: room; restoreFocus: page.composer }
    MediaSendState { id: mediaPick }
    MediaSendSheet {
        id: mediaSheet
        media: mediaPick
        restoreFocus: page.composer
        onAddMore: galleryPicker.open()
        onSend: (files, caption, keepSource) => room.uploads.attachFiles(files, caption, keepSource)
    }
    RoomMenuSheets {
        id: menuSheets
        menu: menuState
        roomId: page.roomId
        restoreFocus: page.composer
    }
    PollCreateSheet {
        id: pollSheet
        screen: room
        restoreFocus: page.composer
    }
    function toast(message) {
        TarnItems.showToast(page.parent, message, {})
    }
    TextEdit { id: clip; visible: false }

    RoomFinderPopup { id: finderPopup; screen: room; roomId: page.roomId; restoreFocus: list }
    RoomForwardPopup {
        id: forwardPopup
        screen: room
        restoreFocus: list
        onDone: (ok, key, values) => { if (ok) room.selection.close(); page.toast(Texts.t(key, values)) }
    }

    function openReactors(id, emoji) {
        const sheet = room.actions.openReactors(id, emoji)
        if (!sheet) return
        reactorsPopup.messageId = id
        reactorsPopup.sheet = sheet
        reactorsPopup.open()
    }
    ReactorsSheet {
        id: reactorsPopup
        property string messageId: ""
        rev: page.rev
        restoreFocus: list
        onRemove: (emoji) => room.actions.toggleReaction(reactorsPopup.messageId, emoji)
    }

    MessageActionSheet {
        id: sheet
        restoreFocus: list
        onActed: (action, id) => page.act(action, id)
        onReacted: (id, emoji) => room.actions.toggleReaction(id, emoji)
        onMoreReactionsAsked: (id) => page.openEmoji(id)
    }

    // Bottom area: composer or read-only footer.
    Column {
        id: bottomArea
        anchors { left: parent.left; right: threadPanel.visible ? threadPanel.left : parent.right; bottom: parent.bottom }
        spacing: 0
        ViewersLine { width: parent.width; names: presence.viewers }
        E2eProblemLine { width: parent.width; roomId: room.roomId }
        E2eWaitingNotice { width: parent.width; shown: presence.waiting; name: presence.waitingName; textKey: presence.waitingKey }
        Rectangle { width: parent.width; height: 1; color: TarnTokens.border }
        TarnLabel {
            objectName: "chat-send-error"
            visible: room.sendLine.errorKey !== ""
            x: 16; width: parent.width - 32
            color: TarnTokens.dangerText
            maximumLineCount: 3
            text: room.sendLine.errorKey !== "" ? Texts.t(room.sendLine.errorKey) + room.sendLine.errorDetail : ""
        }
        // The hidden parts below are made when first shown, then kept: most rooms never show them.
        TarnPartSlot {
            id: selectBar
            width: parent.width
            fillsWidth: true
            visible: room.selection.selecting
            active: room.selection.selecting || selectBar.item !== null
            sourceComponent: Component {
                RoomSelectBar {
                    screen: room
                    onButtonChosen: (button) => page.selectAct(button)
                    onMoreEmojiAsked: (id) => page.openEmoji(id)
                }
            }
        }
        RoomComposer {
            id: roomComposer
            width: parent.width
            screen: room
            hold: voiceHold
            recorder: noteRecorder
            trayOpen: page.trayOpen
            onEmojiAsked: page.openEmoji("")
            onAttachAsked: attachSheet.open()
            onStickersAsked: page.toggleTray()
            onSendAsked: page.sendComposer()
            onSendLaterAsked: page.openTimeSheet("later", "")
            onMentionPicked: (row) => page.pickSuggestion(row)
        }
        TarnPartSlot {
            id: stickerTray
            width: parent.width
            fillsWidth: true
            visible: page.trayOpen && room.timeline.loaded && room.standing.mayPost && !room.selection.selecting && !room.standing.encrypted
            active: page.trayOpen || stickerTray.item !== null
            sourceComponent: Component {
                StickerPanel {
                    panel: stickerState
                    // 300 px, at least 220, and no more than half the room where that is 220 or more.
                    height: visible ? (page.height / 2 >= 220 ? Math.min(300, page.height / 2) : 220) : 0
                }
            }
        }
        Item {
            objectName: "chat-read-only"
            visible: room.timeline.loaded && !room.standing.mayPost
            width: parent.width; height: visible ? 48 : 0
            TarnLabel {
                anchors.centerIn: parent
                color: TarnTokens.textSecondary
                text: Texts.t(room.standing.archived ? "app.chat.archived_hint" : "app.chat.read_only")
            }
        }
    }
    function sendComposer() {
        // After an edit the room's draft comes back into the composer.
        const editing = room.composer.editId !== ""
        if (room.composer.send(page.composer.text)) page.composer.text = editing ? room.composer.draftText() : ""
    }
    function pickMention(userId) {
        page.placeMention(room.mentions.pick(page.composer.text, page.composer.cursorPosition, userId))
    }
    function pickSuggestion(row) {
        if (row.scope !== "") page.placeMention(room.mentions.pickScope(page.composer.text, page.composer.cursorPosition, row.scope))
        else page.pickMention(row.userId)
    }
    function placeMention(r) {
        page.composer.text = r.text
        page.composer.cursorPosition = r.caret
        page.composer.forceActiveFocus()
    }

    // Thread panel beside the list.
    TarnPartSlot {
        id: threadPanel
        anchors { top: header.bottom; bottom: parent.bottom; right: parent.right }
        width: visible ? (page.width > 900 ? 380 : page.width) : 0
        fillsWidth: true
        fillsHeight: true
        visible: room.shownThread.rootId !== ""
        active: room.shownThread.rootId !== "" || threadPanel.item !== null
        sourceComponent: Component {
            RoomThreadPanel {
                screen: room
                rev: page.rev
                summaryOffered: page.ai ? page.ai.offered : false
                onActionsAsked: (id) => page.openActions(id)
                onSummaryAsked: if (page.ai) page.ai.summarizeThread(room.shownThread.rootId)
            }
        }
    }

    // The photos and videos of the room, full screen over the window.
    MediaViewerState { id: viewing }
    TarnPartSlot {
        id: viewer
        parent: page.Window.window ? page.Window.window.contentItem : page
        anchors.fill: parent
        z: 1000
        fillsWidth: true
        fillsHeight: true
        active: viewing.open || viewer.item !== null
        sourceComponent: Component { MediaViewer { viewerState: viewing } }
        // Made already open, the viewer sees no change of its visibility and takes the focus
        // here, after the tap that opened it has ended.
        onItemChanged: if (viewer.item) viewerFocus.restart()
        Timer { id: viewerFocus; interval: 0; onTriggered: if (viewer.item && viewer.item.visible) viewer.item.forceActiveFocus() }
    }
    VideoNoteRecorderOverlay {
        parent: page.Window.window ? page.Window.window.contentItem : page
        anchors.fill: parent
        z: 999
        recorder: noteRecorder
    }
}
