pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design
import Tarn.Platform

// Over the whole window while a video note records: the round camera picture with the ring of
// the length limit, the time, and the slide-to-cancel hint, or, hands free, cancel and send.
Rectangle {
    id: overlay
    objectName: "chat-video-note-recorder"
    property NoteRecorder recorder: null
    readonly property string phase: recorder !== null ? recorder.phase : "idle"
    readonly property bool recordingNow: phase === "holding" || phase === "locked"
    readonly property real diameter: Math.min(320, width * 0.72)
    visible: phase !== "idle"
    color: Qt.rgba(TarnTokens.background.r, TarnTokens.background.g, TarnTokens.background.b, 0.92)
    // Takes the pointer and the wheel from what lies under it.
    MouseArea { anchors.fill: parent; hoverEnabled: true; onWheel: (w) => w.accepted = true }
    Keys.onEscapePressed: if (overlay.recorder) overlay.recorder.cancel()
    // Hands free, the keyboard goes to the send button.
    onPhaseChanged: if (phase === "locked") sendButton.forceActiveFocus()

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(0, (parent.height - 72 - height) / 2)
        spacing: 0
        Item {
            width: overlay.diameter + 12
            height: width
            anchors.horizontalCenter: parent.horizontalCenter
            NoteProgressRing {
                objectName: "chat-video-note-progress"
                anchors.fill: parent
                stroke: 4
                colour: TarnTokens.accent
                indeterminate: !overlay.recordingNow
                value: overlay.recorder !== null ? overlay.recorder.progress : 0
            }
            Item {
                id: circle
                anchors.centerIn: parent
                width: overlay.diameter
                height: width
                Rectangle { anchors.fill: parent; color: TarnTokens.fill }
                VideoRenderer {
                    objectName: "chat-video-note-preview"
                    visible: overlay.recordingNow && overlay.recorder.preview !== null
                    anchors.fill: parent
                    cover: true
                    mirrored: true
                    source: overlay.recorder !== null ? overlay.recorder.preview : null
                }
                TarnSpinner {
                    anchors.centerIn: parent
                    visible: !overlay.recordingNow
                    size: 20
                }
                RoundMask { anchors.fill: parent; colour: TarnTokens.background }
            }
        }
        Item { width: 1; height: 16 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 0
            Rectangle {
                visible: overlay.recordingNow
                anchors.verticalCenter: parent.verticalCenter
                width: 8; height: 8; radius: 4
                color: TarnTokens.danger
            }
            Item { visible: overlay.recordingNow; width: 8; height: 1 }
            TarnLabel {
                objectName: "chat-video-note-time"
                text: overlay.phase === "sending" ? Texts.t("app.msg3v.note_sending")
                                                  : (overlay.recorder !== null ? overlay.recorder.timeText : "")
            }
        }
        Item { width: 1; height: 8 }
        Row {
            objectName: "chat-video-note-actions"
            visible: overlay.phase === "locked"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            TarnButton {
                objectName: "chat-video-note-cancel"
                variant: "ghost"
                icon: TarnIcons.close
                label: Texts.t("app.msg3v.note_cancel")
                onClicked: overlay.recorder.cancel()
            }
            TarnButton {
                id: sendButton
                objectName: "chat-video-note-send"
                variant: "primary"
                icon: TarnIcons.send
                label: Texts.t("app.msg3v.note_send")
                onClicked: overlay.recorder.finishAndSend()
            }
        }
        TarnLabel {
            objectName: "chat-video-note-hint"
            visible: overlay.phase === "holding"
            anchors.horizontalCenter: parent.horizontalCenter
            color: overlay.recorder !== null && overlay.recorder.cancelArmed ? TarnTokens.dangerText : TarnTokens.textSecondary
            text: Texts.t(overlay.recorder !== null && overlay.recorder.cancelArmed ? "app.msg3v.note_release_cancel"
                                                                                     : "app.msg3v.note_slide_cancel")
        }
    }
}
