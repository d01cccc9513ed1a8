pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Dialogs
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Registry
import Tarn.Voicemail

// The mailbox's four greetings: play, record (with the input level and the time, at most 60 s),
// then preview, save or discard; upload a WAV file; reset to the server's default after a
// question. One recording at a time: while one kind has one, the others cannot record.
Column {
    id: section
    property string mailboxId: ""
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, section.rev, args || ({})) }
    spacing: 12

    GreetingsState {
        id: gs
        objectName: "greet-state"
        mailboxId: section.mailboxId
    }
    Component.onCompleted: gs.start()

    TarnSpinner {
        objectName: "greet-loading"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: gs.phase === "loading"
    }
    Column {
        width: parent.width
        spacing: 12
        visible: gs.phase === "failed"
        TarnLabel {
            objectName: "greet-load-failed"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 6
            textFormat: Text.PlainText
            text: gs.loadErrorKey !== "" ? section.t("app." + gs.loadErrorKey) : ""
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TarnButton {
            objectName: "greet-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "secondary"
            label: section.t("app.vm.greet.retry")
            onClicked: gs.retry()
        }
    }
    Column {
        width: parent.width
        spacing: 12
        visible: gs.phase === "ready"
        TarnSectionHeading {
            objectName: "greet-header"
            text: section.t("app.vm.menu.greetings")
        }
        TarnLabel {
            width: parent.width
            maximumLineCount: 6
            textFormat: Text.PlainText
            color: TarnTokens.textSecondary
            text: section.t("app.vm.greet.intro")
        }
        TarnNotice {
            objectName: "greet-message"
            width: parent.width
            visible: gs.message !== ""
            tone: gs.message === "vm.greet.saved" || gs.message === "vm.greet.reset_done" ? "success" : "warning"
            message: gs.message !== "" ? section.t("app." + gs.message) : ""
        }
        Repeater {
            model: gs.cards
            delegate: TarnCard {
                id: card
                required property string kind
                required property bool recorded
                required property string time
                required property bool active
                readonly property bool mine: gs.pendingKind === card.kind
                readonly property bool blocked: gs.busy || (gs.pendingKind !== "" && !card.mine)
                objectName: "greet-card-" + card.kind
                width: parent ? parent.width : 0
                Column {
                    width: parent.width
                    spacing: 8
                    Row {
                        spacing: 8
                        TarnLabel {
                            textStyle: "titleSmall"
                            textFormat: Text.PlainText
                            text: section.t("app.vm.greet.kind." + card.kind)
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        TarnLabel {
                            objectName: "greet-active-" + card.kind
                            visible: card.active && card.kind !== "name"
                            textStyle: "labelSmall"
                            textFormat: Text.PlainText
                            color: TarnTokens.accentText
                            text: section.t("app.vm.greet.active")
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    TarnLabel {
                        objectName: "greet-state-" + card.kind
                        width: parent.width
                        maximumLineCount: 6
                        textFormat: Text.PlainText
                        color: TarnTokens.textSecondary
                        text: card.recorded ? section.t("app.vm.greet.recorded", { time: card.time })
                            : section.t(card.kind === "name" ? "app.vm.greet.name_none" : "app.vm.greet.default")
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    // Recording.
                    Column {
                        width: parent.width
                        spacing: 8
                        visible: card.mine && gs.recording
                        LevelBar {
                            objectName: "greet-level"
                            width: parent.width
                            value: gs.level
                            Accessible.name: section.t("app.vm.greet.recording", { time: timer.text, max: 60 })
                        }
                        TarnLabel {
                            id: timer
                            objectName: "greet-timer"
                            readonly property string clock: Math.floor(gs.elapsedMs / 60000) + ":"
                                + String(Math.floor(gs.elapsedMs / 1000) % 60).padStart(2, "0")
                            textFormat: Text.PlainText
                            text: section.t("app.vm.greet.recording", { time: timer.clock, max: 60 })
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        TarnButton {
                            objectName: card.mine && gs.recording ? "greet-stop-rec" : ""
                            variant: "danger"
                            label: section.t("app.vm.greet.stop_recording")
                            onClicked: gs.stopRecording()
                        }
                    }
                    // A new recording waiting for save or discard.
                    Flow {
                        width: parent.width
                        spacing: 8
                        visible: card.mine && !gs.recording && gs.hasPending
                        TarnButton {
                            objectName: card.mine && gs.hasPending ? "greet-preview" : ""
                            variant: "secondary"
                            size: "small"
                            label: section.t(gs.playingKind === card.kind ? "app.vm.greet.stop" : "app.vm.greet.preview")
                            onClicked: gs.togglePlay(card.kind)
                        }
                        TarnButton {
                            objectName: card.mine && gs.hasPending ? "greet-save" : ""
                            size: "small"
                            label: section.t("app.vm.greet.save")
                            enabled: !gs.busy
                            loading: gs.busy
                            onClicked: gs.save()
                        }
                        TarnButton {
                            objectName: card.mine && gs.hasPending ? "greet-discard" : ""
                            variant: "ghost"
                            size: "small"
                            label: section.t("app.vm.greet.discard")
                            enabled: !gs.busy
                            onClicked: gs.discard()
                        }
                    }
                    Flow {
                        width: parent.width
                        spacing: 8
                        visible: !card.mine
                        TarnButton {
                            objectName: "greet-play-" + card.kind
                            visible: card.recorded
                            variant: "secondary"
                            size: "small"
                            label: section.t(gs.playingKind === card.kind ? "app.vm.greet.stop" : "app.vm.greet.play")
                            onClicked: gs.togglePlay(card.kind)
                        }
                        TarnButton {
                            objectName: "greet-record-" + card.kind
                            variant: "secondary"
                            size: "small"
                            icon: TarnIcons.mic
                            label: section.t("app.vm.greet.record")
                            enabled: !card.blocked
                            onClicked: gs.record(card.kind)
                        }
                        TarnButton {
                            objectName: "greet-upload-" + card.kind
                            variant: "ghost"
                            size: "small"
                            label: section.t("app.vm.greet.upload")
                            enabled: !card.blocked
                            onClicked: picker.ask(card.kind)
                        }
                        TarnButton {
                            objectName: "greet-reset-" + card.kind
                            visible: card.recorded
                            variant: "ghost"
                            size: "small"
                            label: section.t("app.vm.greet.reset")
                            enabled: !card.blocked
                            onClicked: confirm.ask(card.kind)
                        }
                    }
                }
            }
        }
    }

    // The WAV file to upload; cancel keeps everything as it was.
    FileDialog {
        id: picker
        objectName: "greet-picker"
        property string kind: ""
        nameFilters: [section.t("app.vm.greet.wav_files") + " (*.wav)"]
        function ask(k) { kind = k; open() }
        onAccepted: gs.upload(picker.kind, selectedFile)
    }
    // The question before a reset; Esc keeps the greeting.
    B.Popup {
        id: confirm
        objectName: "greet-reset-question"
        property string kind: ""
        function ask(k) { kind = k; open() }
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
            objectName: "greet-reset-dialog"
            title: section.t("app.vm.greet.reset_title")
            content: Component {
                TarnLabel {
                    width: 320
                    maximumLineCount: 6
                    text: section.t("app.vm.greet.reset_body")
                }
            }
            actions: [
                TarnButton {
                    objectName: "greet-reset-cancel"
                    variant: "ghost"
                    size: "small"
                    label: section.t("app.vm.greet.cancel")
                    onClicked: confirm.close()
                },
                TarnButton {
                    objectName: "greet-reset-confirm"
                    variant: "ghost"
                    size: "small"
                    label: section.t("app.vm.greet.reset")
                    onClicked: { gs.reset(confirm.kind); confirm.close() }
                }
            ]
        }
    }
}
