pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// The microphone of the composer: hold to record, slide up to lock, slide towards the leading
// edge to cancel, lift to send. While a held recording runs the button grows (48 to 68 px,
// beyond its 48 px slot without moving its neighbours) and a strip `stripWidth` wide over the
// composer shows the time, the input levels and the hint. Space, Enter or the accessibility
// action start a locked recording, which the room's recording bar ends.
Item {
    id: button
    objectName: "chat-voice-record"
    property VoiceHoldState hold: null
    // The recording's time and levels, from the room screen.
    property string elapsed: ""
    // The input levels (0..255) as a JavaScript array.
    property var levels: []
    property real stripWidth: 240
    // Video notes are offered too: a tap (or Shift with Space or Enter) switches to them.
    property bool canSwitch: false
    signal switchMode()
    readonly property bool recording: hold !== null && hold.state !== "idle"
    // Where the long press began (window coordinates); null while none.
    property var origin: null
    width: 48
    height: 48
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: Texts.t("app.chat_x.voice_record")
    Accessible.description: button.hold !== null && button.hold.screenReader ? "" : Texts.t("app.chat_x.voice_hold")
    Accessible.onPressAction: if (button.hold) button.hold.startLocked()
    Keys.onPressed: (e) => {
        if (!TarnFocus.activates(e.key) || !button.hold) return
        e.accepted = true
        if (button.canSwitch && (e.modifiers & Qt.ShiftModifier)) button.switchMode()
        else button.hold.startLocked()
    }
    Connections {
        target: button.hold
        function onToast(key: string) {
            TarnItems.showToast(button.parent, Texts.t(key), {})
        }
    }
    TarnFocusRing { radius: width / 2 }

    // What a held recording shows over the composer.
    Rectangle {
        objectName: "chat-voice-strip"
        visible: button.hold !== null && button.hold.holding
        anchors.right: button.left
        anchors.rightMargin: 16
        anchors.verticalCenter: button.verticalCenter
        width: Math.max(0, button.stripWidth - button.width - 16)
        height: 44
        radius: 22
        color: TarnTokens.surfaceElevated
        border.color: TarnTokens.border
        Row {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 10; height: 10; radius: 5; color: TarnTokens.danger }
            TarnLabel {
                objectName: "chat-voice-hold-elapsed"
                anchors.verticalCenter: parent.verticalCenter
                text: button.elapsed
            }
            // The last 10 levels, every one as played.
            WaveformBars {
                objectName: "chat-voice-hold-levels"
                visible: button.levels.length > 0
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 20
                fitted: false
                levels: button.levels.slice(-10)
                played: 1
            }
        }
        TarnLabel {
            objectName: "chat-voice-hint"
            anchors.right: parent.right; anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - 160)
            elide: Text.ElideRight
            textStyle: "caption"
            color: button.hold !== null && button.hold.cancelArmed ? TarnTokens.dangerText : TarnTokens.textSecondary
            text: Texts.t(button.hold !== null && button.hold.cancelArmed ? "app.chat_x.voice_release_cancel" : "app.chat_x.voice_slide")
        }
    }

    Rectangle {
        id: circle
        objectName: "chat-voice-circle"
        anchors.centerIn: parent
        width: button.recording ? 68 : 48
        height: width
        radius: width / 2
        color: button.recording ? TarnTokens.danger : (area.containsMouse ? TarnTokens.fill : "transparent")
        Behavior on width {
            NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 120; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.25, 1.0, 0.4, 1.12, 1, 1] }
        }
        TarnIcon {
            anchors.centerIn: parent
            code: TarnIcons.mic
            size: button.recording ? 28 : 22
            color: button.recording ? TarnTokens.onAccent : TarnTokens.textPrimary
        }
    }
    ToolTipText { shown: area.containsMouse && !area.pressed && !button.recording; text: Texts.t("app.chat_x.voice_record") }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        pressAndHoldInterval: 300
        onPressAndHold: (mouse) => {
            button.origin = button.mapToGlobal(mouse.x, mouse.y)
            if (button.hold) button.hold.pressStart()
        }
        onPositionChanged: (mouse) => {
            if (button.origin === null || !button.hold) return
            const at = button.mapToGlobal(mouse.x, mouse.y)
            button.hold.drag(at.x - button.origin.x, at.y - button.origin.y, button.LayoutMirroring.enabled || Qt.application.layoutDirection === Qt.RightToLeft)
        }
        onReleased: {
            const held = button.origin !== null
            button.origin = null
            if (!button.hold) return
            if (held) button.hold.release()
            else if (button.canSwitch && !button.hold.screenReader) button.switchMode()
            else button.hold.tap()
        }
        onCanceled: {
            const held = button.origin !== null
            button.origin = null
            if (held && button.hold) button.hold.pressCancel()
        }
    }
}
