pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Dialogs
import Tarn.Chat
import Tarn.Design
import Tarn.Inbox
import Tarn.Registry

// A team-inbox conversation (route "/inbox/:id", or the messages hub's detail pane): the
// customer and channel with take and the actions menu, the banners, the messages newest at the
// bottom with older pages above, and the composer with saved replies, templates and files.
// Keyboard: Tab moves between the header, the list and the composer; Up/Down walk the
// messages, the menu key or Shift+F10 opens a message's menu.
Item {
    id: page
    property var route
    property bool embedded: false
    // Downloaded files go to the system's program for them (tests keep them).
    property bool handsFilesToSystem: true
    readonly property string conversationId: page.route && page.route.params ? page.route.params.id || "" : ""
    readonly property alias composer: composerBar.input
    readonly property bool narrow: page.width < 600
    // Scrolled more than 320 px away from the newest message: the jump back shows. A bool, so
    // scrolling on either side of the line changes nothing.
    readonly property bool awayFromNewest: list.visible && list.fromLatest > 320
    objectName: "inbox-conversation-screen"

    InboxConversationScreenState {
        id: convo
        onToast: (key) => TarnItems.showToast(page, Texts.t(key), {})
        onToastWith: (key, args) => TarnItems.showToast(page, Texts.t(key, args), {})
    }
    Connections {
        target: convo.composer
        function onComposerReplace(text: string) { composerBar.text = text; page.composer.cursorPosition = text.length }
        function onComposerCleared() { composerBar.text = "" }
    }
    Connections {
        target: convo.files
        function onFileShared(file: url) { if (page.handsFilesToSystem) convo.files.openShared(file) }
        function onDocumentChanged() { if (convo.files.documentTitle !== "") documentSheet.show() }
    }
    Component.onCompleted: convo.start(page.conversationId)
    Component.onDestruction: convo.end()
    function back() { if (ShellServices.router.canPop) ShellServices.router.pop(); else ShellServices.go("/home") }
    // Follows the text and what the rules read of the state (saved replies, busy, channel).
    readonly property var info: convo.composer.quickReplyCount >= 0 && !convo.busy === !convo.busy && convo.header.channelKind !== null
                                ? convo.composer.composerInfo(composerBar.text) : ({})

    // Header
    Item {
        id: header
        width: parent.width; height: 60
        TarnIconButton {
            id: backButton
            objectName: "inbox-back"
            visible: !page.embedded
            width: visible ? implicitWidth : 0
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            tooltip: Texts.t("app.shell.back")
            onClicked: page.back()
        }
        InboxChannelChip {
            id: chip
            visible: convo.hasConversation
            kind: convo.header.channelKind
            anchors.left: backButton.right; anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
        Column {
            anchors.left: chip.visible ? chip.right : backButton.right; anchors.leftMargin: 8
            anchors.right: actions.left; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            TarnLabel {
                objectName: "inbox-title"
                width: parent.width
                textStyle: "title"
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: convo.hasConversation ? convo.header.title : Texts.t("app.inbox.title")
            }
            TarnLabel {
                objectName: "inbox-thread-department"
                visible: convo.header.department !== ""
                width: parent.width
                textStyle: "caption"
                color: TarnTokens.textSecondary
                elide: Text.ElideRight
                text: convo.header.department
            }
        }
        Row {
            id: actions
            anchors.right: parent.right; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TarnButton {
                objectName: "inbox-take"
                visible: convo.actions.showTake
                variant: "ghost"; size: "small"
                enabled: !convo.busy
                label: Texts.t("app.inbox.take")
                onClicked: convo.actions.take()
            }
            TarnIconButton {
                id: moreButton
                objectName: "inbox-more"
                visible: convo.hasConversation
                enabled: convo.actions.menuEntries.length > 0
                icon: TarnIcons.more
                tooltip: Texts.t("app.ux.more_actions")
                onClicked: menu.show()
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: TarnTokens.border }
    }

    // Banners
    Column {
        id: banners
        anchors.top: header.bottom
        width: parent.width
        TarnLabel {
            objectName: "inbox-error"
            visible: convo.problemKey !== ""
            x: 16; width: parent.width - 32
            topPadding: 6; bottomPadding: 6
            wrapMode: Text.Wrap
            color: TarnTokens.danger
            text: convo.problemKey !== "" ? Texts.t(convo.problemKey) : ""
            Accessible.role: Accessible.AlertMessage
        }
        TarnLabel {
            objectName: "inbox-delivery-calling"
            visible: convo.actions.deliveryKey !== ""
            x: 16; width: parent.width - 32
            topPadding: 6; bottomPadding: 6
            wrapMode: Text.Wrap
            text: convo.actions.deliveryKey === "" ? ""
                  : Texts.t(convo.actions.deliveryKey) + (convo.actions.deliveryPin !== "" ? " " + Texts.t("app.inbox_delivery.pin", { pin: convo.actions.deliveryPin }) : "")
            Accessible.role: Accessible.AlertMessage
        }
        TarnLabel {
            objectName: "inbox-media-note"
            visible: convo.attachments.mediaNoteKey !== ""
            x: 16; width: parent.width - 32
            topPadding: 4; bottomPadding: 4
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
            text: convo.attachments.mediaNoteKey === "" ? "" : Texts.t(convo.attachments.mediaNoteKey, { kind: convo.attachments.mediaNoteKind !== "" ? Texts.t(convo.attachments.mediaNoteKind) : "" })
            Accessible.role: Accessible.AlertMessage
        }
        B.ProgressBar {
            objectName: "inbox-upload-progress"
            visible: convo.attachments.uploadProgress >= 0
            x: 16; width: parent.width - 32
            from: 0; to: 1
            value: Math.max(0, convo.attachments.uploadProgress)
            Accessible.name: Texts.t("app.inbox.uploading")
        }
    }

    // Messages
    Item {
        id: area
        anchors { top: banners.bottom; left: parent.left; right: parent.right; bottom: composerBox.top }
        TarnErrorPanel {
            objectName: "inbox-load-failed"
            visible: convo.loadFailed
            anchors.fill: parent
            message: Texts.t("app.inbox.load_failed")
            canRetry: true
            retryLabel: Texts.t("app.inbox.retry")
            retryKey: "inbox-retry"
            onRetry: convo.load()
        }
        TarnSpinner { anchors.centerIn: parent; visible: !convo.loaded && !convo.loadFailed }
        TarnEmptyState {
            objectName: "inbox-empty"
            visible: convo.loaded && convo.timeline.messageCount === 0
            anchors.fill: parent
            icon: TarnIcons.inbox
            title: Texts.t("app.inbox.no_messages")
        }
        ListView {
            id: list
            objectName: "inbox-messages"
            anchors.fill: parent
            visible: convo.loaded && convo.timeline.messageCount > 0
            clip: true
            verticalLayoutDirection: ListView.BottomToTop
            model: convo.timeline.messages
            keyNavigationEnabled: true
            activeFocusOnTab: true
            currentIndex: -1
            Accessible.role: Accessible.List
            Accessible.name: Texts.t("app.inbox.messages")
            // How far the view is from the newest message, which lies at the content's end.
            readonly property real fromLatest: Math.max(0, list.originY + list.contentHeight - list.height - list.contentY)
            Keys.onMenuPressed: if (list.currentItem) page.openMenu((list.currentItem as InboxMessageRow).messageId)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier) && list.currentItem) {
                    page.openMenu((list.currentItem as InboxMessageRow).messageId); event.accepted = true
                }
            }
            delegate: InboxMessageRow {
                screen: convo
                current: ListView.isCurrentItem && list.activeFocus
                onMenuAsked: (id) => page.openMenu(id)
                onVideoAsked: (id) => page.openVideo(id)
            }
        }
        // The older messages: offered when the list is scrolled to its oldest end.
        Item {
            anchors { top: parent.top; left: parent.left; right: parent.right }
            height: 48
            visible: list.visible && convo.timeline.hasOlder && (list.atYBeginning || list.contentHeight <= list.height)
            TarnSpinner { anchors.centerIn: parent; visible: convo.timeline.loadingOlder }
            TarnButton {
                objectName: "inbox-load-older"
                anchors.centerIn: parent
                visible: !convo.timeline.loadingOlder
                variant: "secondary"; size: "small"
                label: Texts.t("app.inbox.load_older")
                onClicked: convo.timeline.loadOlder()
            }
        }
        ScrollToLatestButton {
            objectName: "inbox-scroll-latest"
            anchors { right: parent.right; bottom: parent.bottom; margins: 12 }
            opacity: page.awayFromNewest ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 120 } }
            onClicked: page.scrollToLatest()
        }
        FileDropZone {
            anchors.fill: parent
            enabled: convo.loaded && !convo.header.archived
            onFilesDropped: (urls, names) => convo.attachments.attachUrls(urls, composerBar.text)
        }
    }
    // The target is read from the content's end, not by jumping there first: a jump and back
    // would flip the button out and in again before the animation ran.
    function scrollToLatest() {
        if (TarnTheme.reduceMotion || list.fromLatest > 4000) list.positionViewAtBeginning()
        else { scrollAnim.from = list.contentY; scrollAnim.to = list.originY + list.contentHeight - list.height; scrollAnim.restart() }
    }
    NumberAnimation {
        id: scrollAnim; target: list; property: "contentY"; duration: 320
        easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.0, 0.2, 1.0, 1, 1]
        // Rows made on the way may have moved the end a little.
        onFinished: list.positionViewAtBeginning()
    }

    // Composer
    Column {
        id: composerBox
        anchors.bottom: parent.bottom
        width: parent.width
        visible: convo.loaded && !convo.header.archived
        height: visible ? implicitHeight : 0
        ComposerBar {
            id: composerBar
            objectName: "inbox-composer"
            width: parent.width
            fieldKey: "inbox-reply"
            sendKey: "inbox-send"
            attachKey: "inbox-attach"
            hint: Texts.t("app.inbox.reply_hint")
            sendLabel: Texts.t("app.inbox.send")
            canSend: page.info.canSend
            busy: convo.busy
            hasAttach: convo.attachments.canAttach
            hasEmoji: true
            onEmoji: { emojiSheet.restoreFocus = page.composer; emojiSheet.open() }
            counter: page.info.counterKey ? Texts.t(page.info.counterKey, { count: page.info.count, max: page.info.max }) : ""
            onSend: convo.composer.send(composerBar.text)
            onEdited: (text) => convo.composer.composerChanged(text)
            onAttach: picker.open()
            // Return sends (a slash shortcut puts its reply in); Shift+Return starts a new line.
            onFieldKeyPressed: (event) => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && !(event.modifiers & Qt.ShiftModifier)) {
                    event.accepted = true
                    if (composerBar.sendActive || convo.composer.composerInfo(composerBar.text).suggestions.length > 0) convo.composer.send(composerBar.text)
                }
            }

            Flickable {
                objectName: "inbox-quick"
                visible: page.info.showQuick
                width: composerBar.width; height: visible ? 40 : 0
                contentWidth: quickRow.implicitWidth + 16
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                Row {
                    id: quickRow
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Repeater {
                        model: convo.composer.quickReplies
                        delegate: TarnChip {
                            required property string replyId
                            required property string shortcut
                            required property string title
                            required property string body
                            objectName: "inbox-quick-" + (shortcut !== "" ? shortcut : replyId)
                            dense: true
                            label: shortcut !== "" ? "/" + shortcut : title
                            Accessible.name: label + ", " + body
                            onTapped: page.applyReply(replyId)
                        }
                    }
                }
            }
            Flow {
                objectName: "inbox-suggest"
                visible: page.info.suggestions.length > 0
                x: 8; width: composerBar.width - 16
                spacing: 8
                Repeater {
                    model: page.info.suggestions
                    delegate: TarnChip {
                        required property var modelData
                        objectName: "inbox-suggest-" + modelData.shortcut
                        dense: true
                        label: "/" + modelData.shortcut + " · " + modelData.title
                        Accessible.name: label
                        onTapped: page.applyReply(modelData.id)
                    }
                }
            }
            TarnLabel {
                objectName: "inbox-placeholders"
                visible: page.info.placeholders !== ""
                x: 16; width: composerBar.width - 32
                wrapMode: Text.Wrap
                color: TarnTokens.danger
                textFormat: Text.PlainText
                text: Texts.t("app.inbox.placeholders", { list: page.info.placeholders })
                Accessible.role: Accessible.AlertMessage
            }
            TarnLabel {
                objectName: "inbox-visitor-typing"
                visible: convo.header.visitorTyping
                x: 16
                color: TarnTokens.textSecondary
                text: Texts.t("app.inbox.visitor_typing")
            }
            Row {
                visible: convo.composer.templateCount > 0 || convo.composer.isWhatsApp
                x: 8
                spacing: 4
                TarnIconButton {
                    objectName: "inbox-pick-template"
                    visible: convo.composer.templateCount > 0
                    icon: TarnIcons.message
                    tooltip: Texts.t("app.inbox.templates")
                    onClicked: templateSheet.show()
                }
                TarnIconButton {
                    objectName: "inbox-wa-open"
                    visible: convo.composer.isWhatsApp
                    enabled: !convo.busy
                    icon: TarnIcons.megaphone
                    tooltip: Texts.t("app.inbox.wa_open")
                    onClicked: waForm.show()
                }
            }
        }
    }
    function applyReply(id) {
        const text = convo.composer.applyReply(id, composerBar.text)
        composerBar.text = text
        page.composer.cursorPosition = text.length
        page.composer.forceActiveFocus()
    }

    // An emoji goes in at the caret (over the selection); a dismissed picker changes nothing.
    EmojiPickerSheet {
        id: emojiSheet
        objectName: "inbox-emoji"
        onPicked: (emoji) => {
            const field = page.composer
            const at = Math.min(field.selectionStart, field.selectionEnd)
            field.remove(at, Math.max(field.selectionStart, field.selectionEnd))
            field.insert(at, emoji)
            field.cursorPosition = at + emoji.length
        }
    }
    FileDialog {
        id: picker
        fileMode: FileDialog.OpenFiles
        onAccepted: convo.attachments.attachUrls(picker.selectedFiles, composerBar.text)
    }

    // The conversation's actions.
    FocusRestoringSheet {
        id: menu
        objectName: "inbox-menu"
        focusItem: page.composer
        onOpened: menuList.forceActiveFocus()
        onFinished: (r) => {
            if (r === "archive") convo.actions.archive()
            else if (r === "assign") { routing.assign = true; routing.show() }
            else if (r === "transfer") { routing.assign = false; routing.show() }
            else if (r === "delivery-call") convo.actions.callDelivery()
            else if (r === "jira") convo.actions.createJiraIssue()
        }
        Column {
            anchors.fill: parent
            spacing: 6
            TarnLabel { textStyle: "headline"; text: convo.header.title; textFormat: Text.PlainText; elide: Text.ElideRight; width: parent.width }
            ListView {
                id: menuList
                width: parent.width
                height: parent.height - 40
                model: convo.actions.menuEntries
                keyNavigationEnabled: true
                Keys.onReturnPressed: if (currentIndex >= 0) menu.finish(convo.actions.menuEntries[currentIndex].id)
                delegate: TarnListTile {
                    required property var modelData
                    objectName: "inbox-" + modelData.id
                    width: ListView.view.width
                    title: Texts.t(modelData.key)
                    tappable: true
                    highlight: ListView.isCurrentItem && menuList.activeFocus ? title : ""
                    Accessible.name: title
                    onTapped: menu.finish(modelData.id)
                }
            }
        }
    }
    InboxRoutingSheet {
        id: routing
        focusItem: page.composer
        onFinished: (r) => { if (r && r.id) convo.actions.route(routing.assign, r.kind, r.id) }
    }
    WhatsAppTemplateForm {
        id: waForm
        channelId: convo.hasConversation ? convo.header.channelId : ""
        focusItem: page.composer
        onFinished: (r) => { if (r) convo.composer.sendTemplate(r) }
    }
    FocusRestoringSheet {
        id: templateSheet
        objectName: "inbox-templates"
        focusItem: page.composer
        accepts: (r) => r !== undefined
        onOpened: templateList.forceActiveFocus()
        onFinished: (r) => { if (r) page.applyReply(r) }
        Column {
            anchors.fill: parent
            spacing: 6
            TarnLabel { textStyle: "headline"; text: Texts.t("app.inbox.templates") }
            TarnLabel { visible: templateList.count === 0; text: Texts.t("app.inbox.no_templates") }
            ListView {
                id: templateList
                width: parent.width
                height: parent.height - 40
                model: convo.composer.templates
                keyNavigationEnabled: true
                Keys.onReturnPressed: if (currentIndex >= 0) templateSheet.finish(convo.composer.templateIdAt(currentIndex))
                delegate: TarnListTile {
                    required property string replyId
                    required property string body
                    required title
                    objectName: "inbox-template-" + replyId
                    width: ListView.view.width
                    subtitle: body
                    tappable: true
                    highlight: ListView.isCurrentItem && templateList.activeFocus ? title : ""
                    Accessible.name: title
                    onTapped: templateSheet.finish(replyId)
                }
            }
        }
    }
    // A video over the whole window; it and its file go when it closes.
    Component {
        id: videoViewer
        InboxVideoViewer {}
    }
    function openVideo(id) {
        const viewer = videoViewer.createObject(page, { screen: convo, messageId: id })
        viewer.closed.connect(() => viewer.destroy())
        viewer.open()
    }
    // A small text document, read in the app (plain text; Esc closes it).
    FocusRestoringSheet {
        id: documentSheet
        objectName: "inbox-document"
        focusItem: list
        tall: true
        onOpened: documentBody.forceActiveFocus()
        onFinished: convo.files.closeDocument()
        Column {
            anchors.fill: parent
            spacing: 8
            TarnLabel {
                objectName: "inbox-document-title"
                width: parent.width
                textStyle: "headline"
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                text: convo.files.documentTitle
            }
            // In pieces, so only those in view are laid out (a text file may be a megabyte).
            ListView {
                id: documentBody
                objectName: "inbox-document-body"
                width: parent.width
                height: parent.height - 40
                clip: true
                activeFocusOnTab: true
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: convo.files.documentPieces
                Accessible.role: Accessible.Document
                Accessible.name: convo.files.documentTitle
                Keys.onDownPressed: documentBody.contentY = Math.min(documentBody.contentY + 40, Math.max(documentBody.originY, documentBody.originY + documentBody.contentHeight - documentBody.height))
                Keys.onUpPressed: documentBody.contentY = Math.max(documentBody.originY, documentBody.contentY - 40)
                delegate: TarnLabel {
                    required property string modelData
                    required property int index
                    objectName: "inbox-document-text-" + index
                    width: documentBody.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: modelData
                }
            }
        }
    }
    // A message's menu.
    property string menuMessage: ""
    function openMenu(id) { page.menuMessage = id; messageMenu.show() }
    FocusRestoringSheet {
        id: messageMenu
        objectName: "convo-menu"
        focusItem: list
        onOpened: messageMenuList.forceActiveFocus()
        onFinished: (r) => {
            if (r === "copy") convo.timeline.copyBody(page.menuMessage)
            else if (r === "open") convo.files.openAttachment(page.menuMessage)
        }
        ListView {
            id: messageMenuList
            anchors.fill: parent
            model: convo.timeline.messageMenu(page.menuMessage)
            keyNavigationEnabled: true
            Keys.onReturnPressed: if (currentIndex >= 0) messageMenu.finish(model[currentIndex].id)
            delegate: TarnListTile {
                required property var modelData
                objectName: "convo-menu-" + modelData.id
                width: ListView.view.width
                title: Texts.t(modelData.key)
                tappable: true
                highlight: ListView.isCurrentItem && messageMenuList.activeFocus ? title : ""
                Accessible.name: title
                onTapped: messageMenu.finish(modelData.id)
            }
        }
    }
}
