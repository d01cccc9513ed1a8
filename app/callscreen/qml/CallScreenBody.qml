pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Core
import Tarn.Design

// The body of the shown call: the recording banner, the other calls, the caller block with its
// state line, timer, quality chip and media notices, the door phone, the camera prompt, the call
// notice and the parked notice, the live captions, then the controls and the row with camera,
// hang-up and screen share.
Item {
    id: body
    property var screen: null
    property bool shortWindow: false
    signal toast(string message)
    signal keyedToast(string message, string key)
    readonly property int gap: shortWindow ? 12 : 24
    readonly property alias captions: captionsPanel

    // The recording banner and the camera prompt, above the other calls.
    Column {
        id: topNotices
        y: 56
        x: 16
        width: parent.width - 32
        spacing: 8
        // The call is recorded (or its recording paused): a mark and the word, on the right.
        Item {
            objectName: "call-recording"
            visible: body.screen.notices.recordingLine !== ""
            width: parent.width
            height: visible ? 32 : 0
            Accessible.role: Accessible.StaticText
            Accessible.name: body.screen.notices.recordingLine
            Row {
                x: parent.width / 2
                width: parent.width / 2
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Rectangle {
                    width: 8
                    height: 8
                    radius: body.screen.notices.recordingPaused ? 0 : 4
                    anchors.verticalCenter: parent.verticalCenter
                    color: body.screen.notices.recordingPaused ? TarnTokens.warning : TarnTokens.danger
                }
                TarnLabel {
                    width: parent.width - 16
                    text: body.screen.notices.recordingLine
                    fontSize: 13
                    weightOverride: Font.Medium
                    letterSpacingOverride: 0.2
                    lineHeightFactor: 18 / 13
                }
            }
        }
        TarnNotice {
            id: recording
            objectName: "recording-banner"
            visible: body.screen.notices.recordingBanner !== ""
            width: parent.width
            tone: "danger"
            message: body.screen.notices.recordingBanner
        }
        // The far end turned its camera on: ours too, or not now.
        TarnNotice {
            objectName: "video-prompt-banner"
            visible: body.screen.video.cameraPrompt !== ""
            width: parent.width
            tone: "info"
            message: body.screen.video.cameraPrompt
        }
        // Its answers sit under it: the notice's own action slot is made by a loader, which
        // cannot make this file's bound components.
        CameraPromptActions {
            visible: body.screen.video.cameraPrompt !== ""
            width: parent.width
            turnOnLabel: body.screen.text("app.native.video_turn_on_camera")
            notNowLabel: body.screen.text("app.call.video.not_now")
            onTurnOn: body.screen.video.cameraPromptTurnOn()
            onNotNow: body.screen.video.cameraPromptNotNow()
        }
    }
    Column {
        id: otherRows
        anchors.top: topNotices.bottom
        anchors.topMargin: topNotices.implicitHeight > 0 ? 8 : 0
        width: parent.width
        spacing: 8
        Repeater {
            id: others
            model: body.screen.otherCalls.rows
            OtherCallRow {
                width: body.width - 32
                x: 16
                screen: body.screen
            }
        }
    }
    // A call with video gives the caller block's space to its video.
    CallVideoPane {
        id: videoPane
        anchors.top: otherRows.bottom
        anchors.topMargin: 8
        anchors.bottom: controls.top
        anchors.bottomMargin: 8
        x: 16
        width: parent.width - 32
        callId: body.screen.call.callId
        visible: hasVideo
        onNotice: (message) => body.toast(message)
    }
    Flickable {
        id: middle
        visible: !videoPane.hasVideo
        anchors.top: otherRows.bottom
        anchors.topMargin: 8
        anchors.bottom: captionsPanel.top
        anchors.bottomMargin: captionsPanel.present ? 8 : 0
        width: parent.width
        contentHeight: Math.max(height, caller.implicitHeight)
        clip: true
        Column {
            id: caller
            width: middle.width
            y: Math.max(0, (middle.height - implicitHeight) / 2)
            spacing: 0
            PersonAvatar {
                id: avatar
                objectName: "call-avatar"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !(body.shortWindow && others.count > 0)
                size: body.shortWindow ? 64 : 88
                name: body.screen.caller.avatarName
                address: body.screen.caller.remoteNumber
                picture: body.screen.caller.picture
                opacity: body.screen.caller.reconnecting ? 0.45 : 1.0
                Behavior on opacity { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 300 } }
                // The far end's microphone is off.
                Rectangle {
                    objectName: "call-avatar-muted"
                    visible: body.screen.caller.remoteMutedText !== ""
                    width: Math.max(20, Math.min(32, avatar.size * 0.32))
                    height: width
                    radius: width / 2
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    color: Qt.rgba(0, 0, 0, 0.7)
                    border.color: Qt.rgba(1, 1, 1, 0.85)
                    TarnIcon { anchors.centerIn: parent; code: TarnIcons.micOff; size: parent.width * 0.55; color: "white" }
                }
            }
            Item { width: 1; height: body.shortWindow ? 12 : 16 }
            TarnLabel {
                objectName: "call-party"
                width: parent.width - 32
                x: 16
                text: body.screen.caller.partyName
                textFormat: Text.PlainText
                textStyle: "headline"
                fontSize: 34
                maximumLineCount: 4
                horizontalAlignment: Text.AlignHCenter
                Accessible.name: body.screen.caller.partyTooltip
            }
            CallerCards { width: parent.width - 32; x: 16; screen: body.screen }
            Item { width: 1; height: 8 }
            // The state line, or the reconnecting notice in its place.
            TarnLabel {
                id: reconnectingLine
                objectName: "call-reconnecting"
                visible: body.screen.caller.reconnecting
                width: parent.width
                text: body.screen.caller.reconnectingText
                textStyle: "numericSmall"
                fontSize: 17
                color: TarnTokens.warning
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.AlertMessage
                SequentialAnimation on opacity {
                    running: body.screen.caller.reconnecting && !TarnTheme.reduceMotion
                    loops: Animation.Infinite
                    NumberAnimation { from: 1.0; to: 0.35; duration: 900 }
                    NumberAnimation { from: 0.35; to: 1.0; duration: 900 }
                    onStopped: reconnectingLine.opacity = 1.0
                }
            }
            Row {
                visible: !body.screen.caller.reconnecting
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 0
                TarnLabel {
                    objectName: body.screen.caller.remoteHold ? "call-remote-hold" : "call-state"
                    text: body.screen.caller.stateText
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: body.screen.caller.stateText
                    textStyle: "numericSmall"
                    fontSize: 17
                    color: body.screen.caller.remoteHold ? TarnTokens.accent : TarnTokens.textSecondary
                }
                TarnLabel {
                    visible: body.screen.caller.stateNumber !== ""
                    text: " \u00b7 " + body.screen.caller.stateNumber
                    textFormat: Text.PlainText
                    textStyle: "numericSmall"
                    fontSize: 17
                    color: TarnTokens.textTertiary
                }
                TarnLabel {
                    objectName: "call-timer"
                    visible: body.screen.caller.showTimer
                    text: " \u00b7 " + body.screen.caller.timerText
                    textStyle: "numericSmall"
                    fontSize: 17
                    color: TarnTokens.textTertiary
                    Accessible.name: body.screen.caller.timerLabel
                }
                Item { visible: body.screen.caller.showChip; width: 8; height: 1 }
                Row {
                    objectName: "call-quality"
                    visible: body.screen.caller.showChip
                    spacing: 4
                    readonly property color ink: body.screen.caller.chip.colour === "danger" ? TarnTokens.danger
                                               : body.screen.caller.chip.colour === "warning" ? TarnTokens.warning : TarnTokens.success
                    Accessible.role: Accessible.StaticText
                    Accessible.name: body.screen.caller.chip.text
                    TarnIcon { code: body.screen.caller.chip.colour === "danger" ? 0xE261 : body.screen.caller.chip.colour === "warning" ? 0xE262 : 0xE260; size: 18; color: parent.ink; anchors.verticalCenter: parent.verticalCenter }
                    TarnLabel {
                        objectName: "call-quality-text"
                        visible: body.screen.caller.chip.showText
                        text: body.screen.caller.chip.text
                        textStyle: "labelSmall"
                        color: parent.ink
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    TarnLabel {
                        objectName: "call-quality-mos"
                        visible: body.screen.caller.chip.mos !== ""
                        text: body.screen.caller.chip.mos
                        textStyle: "labelSmall"
                        color: TarnTokens.textSecondary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Item { visible: meter.visible; width: 8; height: 1 }
                // The microphone's level as it goes out: rises at once, falls smoothly.
                Item {
                    id: meter
                    objectName: "in-call-mic-meter"
                    visible: body.screen.mic.hasLevel && body.screen.caller.showChip
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40; height: 10
                    MicLevelMeter {
                        anchors.fill: parent
                        level: body.screen.mic.level
                        high: body.screen.mic.high
                        valueText: body.screen.mic.levelText
                        label: body.screen.text("app.settings.audio.mic_level")
                    }
                }
            }
            Rectangle {
                objectName: "call-remote-muted"
                visible: body.screen.caller.remoteMutedText !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 32, mutedRow.implicitWidth + 24)
                height: mutedRow.implicitHeight + 8
                radius: height / 2
                color: TarnTokens.surfaceElevated
                Accessible.role: Accessible.AlertMessage
                Accessible.name: body.screen.caller.remoteMutedText
                Row {
                    id: mutedRow
                    anchors.centerIn: parent
                    spacing: 6
                    TarnIcon { code: TarnIcons.micOff; size: 14; anchors.verticalCenter: parent.verticalCenter }
                    TarnLabel {
                        text: body.screen.caller.remoteMutedText
                        textFormat: Text.PlainText
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                    }
                }
            }
            TarnLabel {
                objectName: "call-no-microphone"
                visible: body.screen.caller.noMicrophoneText !== ""
                width: parent.width - 32
                x: 16
                topPadding: 4
                text: body.screen.caller.noMicrophoneText
                textFormat: Text.PlainText
                textStyle: "caption"
                color: TarnTokens.danger
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            ConferenceRoster {
                screen: body.screen
                width: Math.min(parent.width - 32, 420)
                anchors.horizontalCenter: parent.horizontalCenter
            }
            TarnLabel {
                objectName: "call-weak-hint"
                visible: body.screen.caller.weakHint !== ""
                width: parent.width - 32
                x: 16
                topPadding: 4
                text: body.screen.caller.weakHint
                textStyle: "caption"
                color: TarnTokens.textSecondary
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 3
            }
            DoorPhonePanel { width: parent.width - 32; x: 16; remoteNumber: body.screen.caller.remoteNumber }
            Item { width: 1; height: 16 }
            TarnNotice {
                objectName: "call-notice"
                visible: body.screen.notices.noticeText !== ""
                width: parent.width - 32
                x: 16
                tone: "danger"
                message: body.screen.notices.noticeText
                dismissible: true
                dismissTooltip: body.screen.text("app.call_problem.dismiss")
                onDismissed: body.screen.notices.dismissNotice()
            }
            TarnNotice {
                objectName: "call-action-error"
                visible: body.screen.notices.actionError !== ""
                width: parent.width - 32
                x: 16
                tone: "warning"
                message: body.screen.notices.actionError
            }
            TarnLabel {
                objectName: "call-parked"
                visible: body.screen.notices.parkedText !== ""
                width: parent.width
                text: body.screen.notices.parkedText
                horizontalAlignment: Text.AlignHCenter
            }
            TarnLabel {
                objectName: "call-parked-pickup"
                visible: body.screen.notices.pickupText !== ""
                width: parent.width
                text: body.screen.notices.pickupText
                textStyle: "caption"
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
    CaptionsPanel {
        id: captionsPanel
        objectName: "call-captions-panel"
        callId: body.screen.call.callId
        anchors.bottom: controls.top
        anchors.bottomMargin: present ? 8 : 0
        x: 12
        width: parent.width - 24
        height: present ? Math.min(implicitHeight, body.height / 3) : 0
    }
    Column {
        id: controls
        anchors.bottom: parent.bottom
        width: parent.width
        bottomPadding: body.gap
        spacing: body.gap
        Grid {
            objectName: "call-controls"
            columns: 3
            rowSpacing: 16
            anchors.horizontalCenter: parent.horizontalCenter
            Repeater {
                model: body.screen.controls.rows
                Item {
                    id: cell
                    required property string rowKey
                    required property int icon
                    required property string label
                    required property bool selected
                    required property bool busy
                    required property bool rowEnabled
                    required property string reason
                    width: controls.width / 3
                    height: button.implicitHeight
                    CallControlButton {
                        id: button
                        anchors.horizontalCenter: parent.horizontalCenter
                        key: cell.rowKey
                        icon: cell.icon
                        label: cell.label
                        selected: cell.selected
                        busy: cell.busy
                        usable: cell.rowEnabled
                        reason: cell.reason
                        onPressed: body.screen.controls.press(cell.rowKey)
                        onReasonShown: (reason) => body.toast(reason)
                    }
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            Item {
                width: controls.width / 3
                height: camera.implicitHeight
                CallControlButton {
                    id: camera
                    anchors.horizontalCenter: parent.horizontalCenter
                    key: "call-video"
                    icon: body.screen.video.camera.icon
                    label: body.screen.video.camera.label
                    selected: body.screen.video.camera.selected
                    busy: body.screen.video.camera.busy
                    usable: body.screen.video.camera.enabled
                    reason: body.screen.video.camera.reason
                    onPressed: body.screen.controls.press("call-video")
                    onReasonShown: (reason) => body.keyedToast(reason, "call-video-external")
                }
            }
            Item {
                width: controls.width / 3
                height: hangup.implicitHeight
                CallActionButton {
                    id: hangup
                    objectName: "call-hangup"
                    anchors.horizontalCenter: parent.horizontalCenter
                    kind: "hangup"
                    icon: 0xE138
                    label: body.screen.text("app.call.hangup")
                    onClicked: body.screen.call.hangUp()
                }
            }
            Item {
                width: controls.width / 3
                height: share.implicitHeight
                CallControlButton {
                    id: share
                    anchors.horizontalCenter: parent.horizontalCenter
                    key: "call-share"
                    icon: body.screen.video.share.icon
                    label: body.screen.video.share.label
                    selected: body.screen.video.share.selected
                    usable: videoPane.video.share.canShare
                    onPressed: videoPane.video.share.toggleScreenShare()
                }
            }
        }
    }
}
