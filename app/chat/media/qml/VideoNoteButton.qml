pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// The composer's note button in video mode: hold to record a video note, slide towards the
// leading edge to arm cancelling, lift to send. A tap switches back to voice messages (with a
// screen reader it starts a hands-free note); Space or Enter start a hands-free note, whose
// overlay has the send and cancel buttons; Shift with Space or Enter switches the mode.
Item {
    id: button
    objectName: "chat-video-note"
    property NoteRecorder recorder: null
    readonly property bool recording: recorder !== null && recorder.phase !== "idle"
    property var origin: null
    width: 48
    height: 48
    activeFocusOnTab: visible
    Accessible.role: Accessible.Button
    Accessible.name: Texts.t("app.msg3v.note_record")
    Accessible.description: button.recorder !== null && button.recorder.screenReader ? "" : Texts.t("app.msg3v.note_hold")
    Accessible.onPressAction: if (button.recorder) button.recorder.start(true)
    Keys.onPressed: (e) => {
        if (!TarnFocus.activates(e.key) || !button.recorder) return
        e.accepted = true
        if (e.modifiers & Qt.ShiftModifier) button.recorder.toggleMode()
        else button.recorder.start(true)
    }
    TarnFocusRing { radius: width / 2 }

    Rectangle {
        objectName: "chat-video-note-circle"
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
            code: TarnIcons.video
            size: button.recording ? 28 : 22
            color: button.recording ? TarnTokens.onAccent : TarnTokens.textPrimary
        }
    }
    ToolTipText { shown: area.containsMouse && !area.pressed && !button.recording; text: Texts.t("app.msg3v.note_record") }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        pressAndHoldInterval: 300
        onPressAndHold: (mouse) => {
            button.origin = button.mapToGlobal(mouse.x, mouse.y)
            if (button.recorder) button.recorder.start(false)
        }
        onPositionChanged: (mouse) => {
            if (button.origin === null || !button.recorder) return
            const at = button.mapToGlobal(mouse.x, mouse.y)
            button.recorder.dragTo(at.x - button.origin.x, button.LayoutMirroring.enabled || Qt.application.layoutDirection === Qt.RightToLeft)
        }
        onReleased: {
            const held = button.origin !== null
            button.origin = null
            if (!button.recorder) return
            if (held) button.recorder.finishAndSend()
            else button.recorder.tap()
        }
        onCanceled: button.origin = null
    }
}
