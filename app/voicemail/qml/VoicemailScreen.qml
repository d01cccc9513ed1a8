pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as B
import QtQuick.Dialogs
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Platform
import Tarn.Registry
import Tarn.Voicemail

// Route "/voicemail": one mailbox and folder at a time. A picker when more than one mailbox is
// listed, the folder segments, then the messages (play, menu; a shared mailbox says who handles
// a message). From 680 wide the selected message shows in a pane beside the list. Deleting asks
// first; Esc keeps the message.
Item {
    id: page
    objectName: "voicemail-page"
    property var route
    readonly property int rev: ShellServices.textRevision
    readonly property bool wide: width >= 680
    function t(key, args) { return ShellServices.text(key, page.rev, args || ({})) }

    VoicemailScreenState {
        id: vm
        onToast: (key, args) => TarnItems.showToast(page, page.t(key, args), {})
        onDeleteAsked: (messageId, title) => confirm.ask(messageId, title)
        onTranscriptReady: (sheet) => transcript.show(sheet)
        onTranscriptScreening: (callId, link) => { if (transcript.sheet.screeningCallId === callId) transcript.screening = link }
        onExportReady: (file) => saveAs.ask(file)
    }
    // "Save as" where the desktop portal has no file chooser (the state asks that one first):
    // the app's own dialog; cancel keeps nothing.
    FileDialog {
        id: saveAs
        objectName: "vm-save-as"
        fileMode: FileDialog.SaveFile
        function ask(file) {
            selectedFile = file
            open()
        }
        onAccepted: vm.actions.saveExport(selectedFile)
        onRejected: vm.actions.saveExport("")
    }
    Component.onCompleted: vm.start()
    // The mailbox settings or the setup page; the mailboxes are read again once it closed.
    property bool reloadOnReturn: false
    function openSettings() {
        if (vm.settingsLocation !== "") page.reloadOnReturn = ShellServices.router.push(vm.settingsLocation)
    }
    Connections {
        target: ShellServices.router
        function onLocationChanged() {
            if (page.reloadOnReturn && ShellServices.router.location === "/voicemail") {
                page.reloadOnReturn = false
                vm.retry()
            }
        }
    }
    Shortcut {
        sequences: ["Esc", "Alt+Left"]
        // Only while on top: the page pushed over it has its own Esc.
        enabled: ShellServices.router.canPop && page.RouterPage.current && !confirm.opened && !transcript.opened
        onActivated: ShellServices.router.pop()
    }

    Rectangle { anchors.fill: parent; color: TarnTokens.background }
    Item {
        id: bar
        width: parent.width; height: 56
        TarnIconButton {
            objectName: "page-back"
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            tooltip: page.t("app.shell.back")
            visible: ShellServices.router.canPop
            onClicked: ShellServices.router.pop()
        }
        TarnLabel {
            objectName: "page-title"
            anchors.centerIn: parent
            text: page.t("app.hub.tab.voicemail")
            textStyle: "headline"
        }
        TarnIconButton {
            objectName: "vm-settings"
            anchors.right: parent.right; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.settings
            tooltip: page.t("app.vm.settings.title")
            visible: vm.settingsLocation !== "" && vm.phase === "ready"
            onClicked: page.openSettings()
        }
        Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
    }

    TarnSkeletonList {
        objectName: "voicemail-skeleton"
        y: bar.height + 8
        width: parent.width
        visible: vm.phase === "loading" || (vm.phase === "ready" && vm.messages.phase === "loading")
        rowCount: 7
        semanticsLabel: page.t("app.polish.loading")
    }
    TarnEmptyState {
        objectName: vm.phase === "failed" ? "vm-failed" : "vm-empty"
        y: bar.height + 24
        width: parent.width
        height: 240
        visible: vm.phase === "failed" || vm.phase === "empty"
        icon: vm.phase === "failed" ? TarnIcons.error : TarnIcons.voicemail
        title: vm.phase === "failed" ? page.t("app.polish.failed_voicemail") : page.t("app.vm.empty")
        action: vm.phase === "failed" ? retryButton : (vm.settingsLocation !== "" ? setupButton : null)
    }
    Component {
        id: setupButton
        TarnButton {
            objectName: "vm-settings"
            variant: "secondary"
            icon: TarnIcons.settings
            label: page.t("app.vm.settings.title")
            onClicked: page.openSettings()
        }
    }
    Component {
        id: retryButton
        TarnButton {
            objectName: "vm-retry"
            variant: "secondary"
            label: page.t("app.hub.retry")
            onClicked: vm.retry()
        }
    }

    Row {
        y: bar.height
        width: parent.width
        height: parent.height - bar.height
        visible: vm.phase === "ready"
        Item {
            id: listSide
            width: page.wide ? Math.max(360, Math.min(440, page.width * 0.42)) : parent.width
            height: parent.height
            Column {
                id: head
                x: 12; y: 8
                width: parent.width - 24
                spacing: 8
                TarnComboBox {
                    id: picker
                    objectName: "vm-mailbox"
                    width: parent.width
                    visible: vm.mailboxCount > 1
                    model: vm.mailboxes
                    textRole: "label"
                    currentIndex: vm.mailboxIndex
                    Accessible.name: page.t("app.vm.mailbox_picker")
                    onActivated: (index) => vm.switchMailbox(index)
                }
                TarnNotice {
                    objectName: "vm-live-off"
                    width: parent.width
                    visible: vm.liveOff
                    tone: "warning"
                    message: page.t("app.vm.live_off")
                }
                TarnSegmented {
                    objectName: "vm-folders"
                    width: parent.width
                    options: [
                        { key: "vm-folder-new", value: "new", label: page.t("app.vm.folder.new"), count: vm.newCount },
                        { key: "vm-folder-old", value: "old", label: page.t("app.vm.folder.old"), count: 0 },
                        { key: "vm-folder-saved", value: "saved", label: page.t("app.vm.folder.saved"), count: 0 }
                    ]
                    selected: vm.folder
                    onChanged: (value) => vm.switchFolder(value)
                }
            }
            TarnEmptyState {
                objectName: vm.messages.phase === "error" ? "vm-list-failed" : "vm-list-empty"
                y: head.y + head.height + 24
                width: parent.width
                height: 200
                visible: vm.messages.phase === "error" || vm.messages.phase === "empty"
                icon: vm.messages.phase === "error" ? TarnIcons.error : TarnIcons.voicemail
                title: vm.messages.phase === "error" ? page.t("app.polish.failed_voicemail") : page.t("app.vm.empty")
            }
            ListView {
                id: list
                objectName: "vm-list"
                y: head.y + head.height + 8
                width: parent.width
                height: parent.height - y - more.height
                clip: true
                visible: vm.messages.phase === "rows"
                model: vm.messages.rows
                keyNavigationEnabled: true
                activeFocusOnTab: true
                Accessible.role: Accessible.List
                Accessible.name: page.t("app.hub.tab.voicemail")
                Keys.onReturnPressed: if (currentItem) vm.player.togglePlay((currentItem as VoicemailRowItem).messageId)
                Keys.onSpacePressed: if (currentItem) vm.player.togglePlay((currentItem as VoicemailRowItem).messageId)
                Keys.onDeletePressed: if (currentItem) vm.actions.onMenu((currentItem as VoicemailRowItem).messageId, "delete")
                onCurrentIndexChanged: if (page.wide && currentItem) vm.select((currentItem as VoicemailRowItem).messageId)
                delegate: VoicemailRowItem {
                    id: rowItem
                    width: list.width
                    wide: page.wide
                    selectedRow: vm.selectedId === rowItem.messageId
                    playingRow: vm.player.playingId === rowItem.messageId
                    playing: vm.player.playing && vm.player.playingId === rowItem.messageId
                    position: vm.player.playingId === rowItem.messageId ? vm.player.positionMs : 0
                    length: vm.player.playingId === rowItem.messageId && vm.player.lengthMs > 0 ? vm.player.lengthMs : rowItem.durationMs
                    playText: page.t("app.vm.play")
                    pauseText: page.t("app.vm.pause")
                    scrubText: page.t("app.ux.scrub")
                    moreText: page.t("app.ux.more_actions")
                    onPlayRequested: vm.player.togglePlay(rowItem.messageId)
                    onSeekRequested: (ms) => vm.player.seek(rowItem.messageId, ms)
                    onChosen: (value) => vm.actions.onMenu(rowItem.messageId, value)
                    onTapped: { list.currentIndex = rowItem.index; if (page.wide) vm.select(rowItem.messageId) }
                }
            }
            Column {
                id: more
                y: list.y + list.height + 4
                width: parent.width
                spacing: 4
                visible: vm.messages.hasMore && vm.messages.phase === "rows"
                height: visible ? implicitHeight + 8 : 0
                // The rows stay when the next page fails; this says why and the button tries again.
                TarnNotice {
                    objectName: "vm-more-failed"
                    width: parent.width
                    visible: vm.messages.moreProblem !== ""
                    tone: "danger"
                    message: vm.messages.moreProblem !== "" ? page.t(vm.messages.moreProblem) : ""
                }
                TarnButton {
                    objectName: "vm-more"
                    anchors.horizontalCenter: parent.horizontalCenter
                    variant: "secondary"
                    size: "small"
                    loading: vm.messages.loadingMore
                    label: vm.messages.moreProblem !== "" ? page.t("app.vm.more_retry") : page.t("app.vm.more")
                    onClicked: vm.messages.loadMore()
                }
            }
        }
        Rectangle { width: page.wide ? 1 : 0; height: parent.height; color: TarnTokens.border }
        VoicemailPane {
            objectName: "vm-detail"
            visible: page.wide
            width: page.wide ? parent.width - listSide.width - 1 : 0
            height: parent.height
            detail: vm.detail
            playing: vm.player.playing && vm.player.playingId === vm.selectedId
            position: vm.player.playingId === vm.selectedId ? vm.player.positionMs : 0
            length: vm.player.playingId === vm.selectedId && vm.player.lengthMs > 0 ? vm.player.lengthMs : vm.selectedLengthMs
            texts: ({
                select: page.t("app.nav.select_message"),
                selectHint: page.t("app.nav.select_message_hint"),
                play: page.t("app.vm.play"),
                pause: page.t("app.vm.pause"),
                scrub: page.t("app.ux.scrub"),
                callBack: page.t("app.history.call_back")
            })
            onPlayRequested: vm.player.togglePlay(vm.selectedId)
            onSeekRequested: (ms) => vm.player.seek(vm.selectedId, ms)
            onChosen: (value) => vm.actions.onMenu(vm.selectedId, value)
        }
    }

    // The question before a delete: the message stays unless "delete" is chosen.
    B.Popup {
        id: confirm
        objectName: "vm-delete-confirm"
        property string messageId: ""
        property string caller: ""
        function ask(id, title) { messageId = id; caller = title; open() }
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        contentItem: TarnDialog {
            objectName: "vm-delete-dialog"
            title: page.t("app.vm.delete_title")
            content: Component {
                TarnLabel {
                    width: 320
                    wrapMode: Text.Wrap
                    text: page.t("app.vm.delete_body", { name: confirm.caller })
                }
            }
            actions: [
                TarnButton {
                    objectName: "vm-delete-cancel"
                    variant: "ghost"
                    size: "small"
                    label: page.t("app.vm.cancel")
                    onClicked: confirm.close()
                },
                TarnButton {
                    objectName: "vm-delete-yes"
                    variant: "danger"
                    size: "small"
                    label: page.t("app.vm.delete")
                    onClicked: { vm.actions.confirmDelete(confirm.messageId); confirm.close() }
                }
            ]
        }
    }

    // The transcript sheet, full height: its lines scroll themselves.
    B.Popup {
        id: transcript
        objectName: "transcript-sheet"
        property var sheet: ({ title: "", lines: [] })
        // The assistant's screening of the message's call, once found (null: none).
        property var screening: null
        function show(s) { sheet = s; screening = null; open() }
        parent: T.Overlay.overlay
        width: parent ? Math.min(parent.width, 560) : 440
        height: parent ? parent.height : 300
        x: parent ? (parent.width - width) / 2 : 0
        modal: true
        focus: true
        padding: 16
        closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
        background: Rectangle { color: TarnTokens.surface; radius: 12 }
        contentItem: Flickable {
            contentHeight: lines.height
            clip: true
            Column {
                id: lines
                width: parent.width
                spacing: 8
                TarnLabel {
                    objectName: "transcript-title"
                    text: transcript.sheet.title
                    textStyle: "headline"
                }
                Repeater {
                    model: transcript.sheet.lines
                    delegate: TarnLabel {
                        required property var modelData
                        objectName: modelData.key
                        width: lines.width
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: modelData.text
                        textStyle: modelData.heading ? "title" : "body"
                        Accessible.name: modelData.text
                    }
                }
                // On-device summary and translation of the words (another feature brings it).
                Loader {
                    id: ondevice
                    objectName: "transcript-ondevice"
                    readonly property string partPage: ShellServices.featurePage("voicemail-transcript-ondevice")
                    readonly property var part: item
                    active: ondevice.partPage !== "" && (transcript.sheet.panelText || "") !== ""
                    width: lines.width
                    height: ondevice.part ? ondevice.part.implicitHeight : 0
                    source: ondevice.partPage
                    onLoaded: {
                        item.language = Qt.binding(() => transcript.sheet.language || "")
                        item.offerSummary = Qt.binding(() => transcript.sheet.offerSummary === true)
                        item.transcript = Qt.binding(() => transcript.sheet.panelText || "")
                    }
                }
                // The assistant's screening of the call the message was left on.
                TarnListTile {
                    objectName: "screened-link-" + (transcript.sheet.screeningCallId || "")
                    visible: transcript.screening !== null
                    width: lines.width
                    tappable: true
                    chevron: true
                    title: page.t("app.screening.link_title")
                    subtitle: transcript.screening ? transcript.screening.subtitle : ""
                    onTapped: {
                        const to = transcript.screening.route
                        transcript.close()
                        ShellServices.router.push(to)
                    }
                }
            }
        }
    }
}
