pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Tarn.Chat
import Tarn.Design
import Tarn.Inbox
import Tarn.Registry

// One SMS thread (route "/sms/:id", or the messages hub's detail pane): the other party with
// call, the messages newest at the bottom with day separators and older pages above, the
// details and retry of failed messages, and the composer with its segment line and one file.
// Keyboard: Tab moves between the header, the list and the composer; Up/Down walk the
// messages; Return on a failed one retries it, the menu key opens its details.
Item {
    id: page
    property var route
    property bool embedded: false
    readonly property string conversationId: page.route && page.route.params ? page.route.params.id || "" : ""
    readonly property alias composer: composerBar.input
    objectName: "sms-conversation-screen"

    SmsConversationScreenState {
        id: thread
        onToast: (key) => TarnItems.showToast(page, Texts.t(key), {})
    }
    Connections {
        target: thread.composer
        function onComposerCleared() { composerBar.text = "" }
    }
    Component.onCompleted: thread.start(page.conversationId)
    Component.onDestruction: thread.end()
    function back() { if (ShellServices.router.canPop) ShellServices.router.pop(); else ShellServices.go("/home") }
    readonly property var info: thread.canCompose === thread.canCompose && thread.composer.attachmentName !== null && !thread.sending === !thread.sending
                                ? thread.composer.composerInfo(composerBar.text) : ({ canSend: false, parts: [] })
    readonly property string infoLine: page.info.parts.map(p => Texts.t(p.key, { count: p.count, max: p.max })).join(" · ")

    Item {
        id: header
        width: parent.width; height: 60
        TarnIconButton {
            id: backButton
            objectName: "sms-back"
            visible: !page.embedded
            width: visible ? implicitWidth : 0
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            tooltip: Texts.t("app.shell.back")
            onClicked: page.back()
        }
        TarnLabel {
            objectName: "sms-thread-title"
            anchors.left: backButton.right; anchors.leftMargin: 12
            anchors.right: actions.left; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            textStyle: "title"
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: thread.peer !== "" ? thread.peer : Texts.t("app.sms.title")
        }
        Row {
            id: actions
            anchors.right: parent.right; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: thread.peer !== ""
            TarnIconButton {
                objectName: "sms-thread-call"
                icon: TarnIcons.phone
                tooltip: Texts.t("app.sms.call", { number: thread.peer })
                onClicked: thread.actions.call()
            }
            TarnIconButton {
                objectName: "sms-thread-block"
                icon: TarnIcons.phoneOff
                loading: thread.actions.blocking
                enabled: !thread.actions.blocking
                tooltip: Texts.t("app.sms.block", { number: thread.peer })
                onClicked: thread.actions.block()
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: TarnTokens.border }
    }

    Item {
        id: area
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: composerBox.top }
        TarnErrorPanel {
            objectName: "sms-load-failed"
            visible: thread.loadFailed
            anchors.fill: parent
            message: Texts.t("app.sms.load_failed")
            canRetry: true
            retryLabel: Texts.t("app.inbox.retry")
            retryKey: "sms-retry-load"
            onRetry: thread.load()
        }
        TarnSpinner { anchors.centerIn: parent; visible: !thread.loaded && !thread.loadFailed }
        TarnEmptyState {
            objectName: "sms-empty"
            visible: thread.loaded && thread.timeline.messageCount === 0 && !thread.loadFailed
            anchors.fill: parent
            icon: TarnIcons.message
            title: Texts.t("app.sms.thread.empty")
        }
        ListView {
            id: list
            objectName: "sms-messages"
            anchors.fill: parent
            visible: thread.loaded && thread.timeline.messageCount > 0
            clip: true
            verticalLayoutDirection: ListView.BottomToTop
            model: thread.timeline.messages
            keyNavigationEnabled: true
            activeFocusOnTab: true
            currentIndex: -1
            Accessible.role: Accessible.List
            Accessible.name: Texts.t("app.sms.messages")
            readonly property real fromLatest: Math.max(0, (1 - list.visibleArea.yPosition - list.visibleArea.heightRatio) * list.contentHeight)
            Keys.onReturnPressed: if (list.currentItem && (list.currentItem as SmsMessageRow).retryable) thread.timeline.retry((list.currentItem as SmsMessageRow).messageId)
            Keys.onMenuPressed: {
                const current = list.currentItem as SmsMessageRow
                if (!current) return
                if (current.retryable) page.openDetails(current.messageId)
                else if (!current.failed) thread.timeline.copyBody(current.messageId)
            }
            delegate: SmsMessageRow {
                current: ListView.isCurrentItem && list.activeFocus
                onRetryAsked: (id) => thread.timeline.retry(id)
                onDetailsAsked: (id) => page.openDetails(id)
                onCopyAsked: (id) => thread.timeline.copyBody(id)
            }
        }
        // The older messages: offered when the list is scrolled to its oldest end.
        Item {
            anchors { top: parent.top; left: parent.left; right: parent.right }
            height: 48
            visible: list.visible && thread.timeline.hasOlder && (list.atYBeginning || list.contentHeight <= list.height)
            TarnSpinner { anchors.centerIn: parent; visible: thread.timeline.loading }
            TarnButton {
                objectName: "sms-older"
                anchors.centerIn: parent
                visible: !thread.timeline.loading
                variant: "secondary"; size: "small"
                label: Texts.t("app.sms.thread.older")
                onClicked: thread.timeline.loadOlder()
            }
        }
        ScrollToLatestButton {
            objectName: "sms-scroll-latest"
            anchors { right: parent.right; bottom: parent.bottom; margins: 12 }
            opacity: list.visible && list.fromLatest > 320 ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 120 } }
            onClicked: list.positionViewAtBeginning()
        }
    }

    Column {
        id: composerBox
        anchors.bottom: parent.bottom
        width: parent.width
        visible: thread.loaded
        height: visible ? implicitHeight : 0
        ComposerBar {
            id: composerBar
            objectName: "sms-composer"
            width: parent.width
            enabled: thread.canCompose
            fieldKey: "sms-reply"
            sendKey: "sms-reply-send"
            attachKey: "sms-attach"
            hint: Texts.t("app.sms.body_hint")
            sendLabel: Texts.t("app.sms.send")
            canSend: page.info.canSend
            busy: thread.sending
            hasAttach: !thread.sending
            hasAttachment: thread.composer.attachmentName !== ""
            counter: page.infoLine
            micButton: thread.canCompose && !thread.sending && !thread.voice.recording && thread.composer.attachmentName === "" ? voiceButton : null
            recorderView: thread.voice.recording ? voiceRow : null
            onSend: thread.composer.send(composerBar.text)
            onAttach: picker.open()
            onFieldKeyPressed: (event) => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && !(event.modifiers & Qt.ShiftModifier)) {
                    event.accepted = true
                    if (page.info.canSend) thread.composer.send(composerBar.text)
                }
            }
            TarnLabel {
                objectName: "sms-file-too-large"
                visible: thread.composer.fileTooLarge
                x: 12; width: composerBar.width - 24
                wrapMode: Text.Wrap
                color: TarnTokens.danger
                text: Texts.t("app.smslink.too_large")
                Accessible.role: Accessible.AlertMessage
            }
            Row {
                visible: thread.composer.attachmentName !== ""
                x: 12; width: composerBar.width - 24
                spacing: 6
                TarnLabel {
                    objectName: "sms-attachment"
                    width: parent.width - removeButton.width - 6
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideMiddle
                    textFormat: Text.PlainText
                    text: thread.composer.attachmentName
                }
                TarnIconButton {
                    id: removeButton
                    objectName: "sms-attachment-remove"
                    icon: TarnIcons.close
                    tooltip: Texts.t("app.smslink.remove")
                    onClicked: thread.composer.removeAttachment()
                }
            }
            TarnLabel {
                objectName: "sms-link-notice"
                visible: thread.composer.attachmentName !== "" && thread.composer.linkDays >= 0
                x: 12; width: composerBar.width - 24
                wrapMode: Text.Wrap
                color: TarnTokens.textSecondary
                text: Texts.t("app.smslink.notice", { days: thread.composer.linkDays })
            }
            TarnLabel {
                objectName: "sms-voice-error"
                visible: thread.voice.errorKey !== ""
                x: 12; width: composerBar.width - 24
                wrapMode: Text.Wrap
                color: TarnTokens.danger
                text: thread.voice.errorKey !== "" ? Texts.t(thread.voice.errorKey) : ""
                Accessible.role: Accessible.AlertMessage
            }
            TarnLabel {
                objectName: "sms-reply-error"
                visible: thread.sendErrorKey !== ""
                x: 12; width: composerBar.width - 24
                wrapMode: Text.Wrap
                color: TarnTokens.danger
                text: thread.sendErrorKey !== "" ? Texts.t(thread.sendErrorKey) : ""
                Accessible.role: Accessible.AlertMessage
            }
        }
    }

    // The voice controls, until the composer takes them into its slot.
    Item {
        visible: false
        width: 0; height: 0
    TarnIconButton {
        id: voiceButton
        objectName: "sms-voice-record"
        icon: TarnIcons.mic
        tooltip: Texts.t("app.sms.voice.record")
        onClicked: thread.voice.start()
    }
    // While a voice note records: its time, discard and send.
    Row {
        id: voiceRow
        objectName: "sms-voice-row"
        spacing: 8
        TarnIconButton {
            objectName: "sms-voice-cancel"
            icon: TarnIcons.trash
            tooltip: Texts.t("app.sms.voice.cancel")
            onClicked: thread.voice.cancel()
        }
        TarnLabel {
            anchors.verticalCenter: parent.verticalCenter
            color: TarnTokens.danger
            text: Texts.t("app.sms.voice.recording", { time: thread.voice.elapsed })
            Accessible.role: Accessible.StaticText
        }
        TarnIconButton {
            objectName: "sms-voice-send"
            icon: TarnIcons.send
            tooltip: Texts.t("app.sms.voice.send")
            onClicked: thread.voice.finish()
        }
    }
    }

    FileDialog {
        id: picker
        nameFilters: ["Media (*.jpg *.jpeg *.png *.gif *.mp4 *.mp3 *.amr *.pdf)"]
        onAccepted: thread.composer.attachUrl(picker.selectedFile)
    }

    // The details of a failed message, with its retry.
    property string detailsId: ""
    function openDetails(id) { page.detailsId = id; details.show() }
    FocusRestoringSheet {
        id: details
        objectName: "sms-failed-popup"
        focusItem: page.composer
        fitContent: true
        Column {
            objectName: "sms-failed-sheet"
            width: parent.width
            spacing: 12
            TarnLabel {
                textStyle: "title"
                text: Texts.t("app.sms.status.details_title")
            }
            TarnLabel {
                objectName: "sms-failed-details"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: thread.timeline.errorCodeOf(page.detailsId) !== "" ? Texts.t("app.sms.status.details_code", { code: thread.timeline.errorCodeOf(page.detailsId) })
                                                                 : Texts.t("app.sms.status.details_none")
            }
            TarnButton {
                objectName: "sms-failed-retry"
                label: Texts.t("app.sms.status.retry")
                onClicked: { details.finish(true); thread.timeline.retry(page.detailsId) }
            }
        }
    }
}
