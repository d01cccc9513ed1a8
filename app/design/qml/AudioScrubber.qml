import QtQuick
import Tarn.Design

// Play/pause, seek slider and time read-out of voicemail and recording playback.
Item {
    id: scrubber
    objectName: "tarn-audio-scrubber"
    property real position: 0     // ms
    property real duration: 0     // ms
    property bool playing: false
    property string playLabel: "Play"
    property string pauseLabel: "Pause"
    property string scrubLabel: "Scrub"
    property bool showPlayButton: true
    property var dragValue
    readonly property real fraction: TarnRules.scrubFraction(position, duration, dragValue)
    readonly property real shownPosition: Math.round(Math.max(0, duration) * fraction)
    readonly property string readout: TarnRules.formatTime(shownPosition) + " / " + TarnRules.formatTime(duration)
    signal togglePlay()
    signal seek(real ms)
    // The keyboard's seek step.
    property real stepMs: 5000
    function skip(direction) {
        if (duration > 0) seek(Math.max(0, Math.min(duration, position + direction * stepMs)))
    }
    implicitWidth: 320
    implicitHeight: 44
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        id: play
        objectName: "tarn-audio-play"
        visible: scrubber.showPlayButton
        width: visible ? 44 : 0
        height: 44
        radius: 22
        color: TarnTokens.textPrimary
        anchors.verticalCenter: parent.verticalCenter
        Accessible.role: Accessible.Button
        Accessible.name: scrubber.playing ? scrubber.pauseLabel : scrubber.playLabel
        Accessible.onPressAction: scrubber.togglePlay()
        activeFocusOnTab: visible
        Keys.onPressed: (e) => {
            if (TarnFocus.activates(e.key)) {
                e.accepted = true
                scrubber.togglePlay()
            }
        }
        TarnFocusRing { offset: 2; radius: width / 2 }
        TarnIcon { anchors.centerIn: parent; code: scrubber.playing ? TarnIcons.pause : TarnIcons.play; size: 20; color: TarnTokens.surface }
        MouseArea { anchors.fill: parent; onClicked: scrubber.togglePlay() }
    }
    Item {
        id: track
        objectName: "tarn-audio-slider"
        anchors.left: play.right
        anchors.leftMargin: scrubber.showPlayButton ? 12 : 0
        anchors.right: time.left
        anchors.rightMargin: 8
        height: 44
        anchors.verticalCenter: parent.verticalCenter
        Accessible.role: Accessible.Slider
        Accessible.name: scrubber.scrubLabel
        Accessible.description: scrubber.readout
        Accessible.onIncreaseAction: scrubber.skip(1)
        Accessible.onDecreaseAction: scrubber.skip(-1)
        // Left and Right (Down and Up) go back or on by one step.
        activeFocusOnTab: scrubber.duration > 0
        Keys.onPressed: (e) => {
            if (e.key === Qt.Key_Right || e.key === Qt.Key_Up) scrubber.skip(1)
            else if (e.key === Qt.Key_Left || e.key === Qt.Key_Down) scrubber.skip(-1)
            else return
            e.accepted = true
        }
        TarnFocusRing { radius: 8 }
        Rectangle { width: parent.width; height: 3; radius: 1.5; anchors.verticalCenter: parent.verticalCenter; color: TarnTokens.border }
        Rectangle { width: parent.width * scrubber.fraction; height: 3; radius: 1.5; anchors.verticalCenter: parent.verticalCenter; color: TarnTokens.accent }
        // The thumb's overlay while dragged: accent at 12 %.
        Rectangle {
            objectName: "tarn-audio-thumb-overlay"
            visible: scrubber.dragValue !== undefined
            width: 36; height: 36; radius: 18
            color: TarnTokens.alpha(TarnTokens.accent, 0.12)
            x: parent.width * scrubber.fraction - 18
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            objectName: "tarn-audio-thumb"
            width: 12; height: 12; radius: 6
            color: TarnTokens.accent
            x: parent.width * scrubber.fraction - 6
            anchors.verticalCenter: parent.verticalCenter
        }
        MouseArea {
            anchors.fill: parent
            enabled: scrubber.duration > 0
            function valueAt(x) { return Math.max(0, Math.min(1, x / track.width)) }
            onPressed: (m) => scrubber.dragValue = valueAt(m.x)
            onPositionChanged: (m) => { if (pressed) scrubber.dragValue = valueAt(m.x) }
            onReleased: (m) => {
                const v = valueAt(m.x)
                scrubber.dragValue = undefined
                scrubber.seek(Math.round(scrubber.duration * v))
            }
            onCanceled: scrubber.dragValue = undefined
        }
    }
    TarnLabel {
        id: time
        width: 76
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: scrubber.readout
        textStyle: "badgeNumber"
        color: TarnTokens.textSecondary
        horizontalAlignment: Text.AlignRight
    }
}
