pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design
import Tarn.Platform

// One picked video before it is sent: the video (a tap or Space plays and pauses inside the
// chosen part), a strip of its pictures with a start and an end handle (dragged, or moved with
// Left/Right, Shift for larger steps), and the line with the resulting length and size, or the
// warning that the part is still too large. The chosen range goes to `rangeChosen`.
FocusScope {
    id: editor
    required property url file
    property double initialStart: 0
    property double initialEnd: 0
    signal rangeChosen(double start, double end, double total)
    objectName: "chat-media-trim-editor"
    TrimEditorState {
        id: st
        onRangeChosen: (start, end, total) => editor.rangeChosen(start, end, total)
    }
    Component.onCompleted: st.load(editor.file, editor.initialStart, editor.initialEnd)

    function timeText(us) {
        const s = Math.floor(us / 1000000)
        return Math.floor(s / 60) + ":" + String(s % 60).padStart(2, "0")
    }

    Item {
        id: stage
        anchors { top: parent.top; left: parent.left; right: parent.right; bottom: bar.top; bottomMargin: 12 }
        TarnSpinner { anchors.centerIn: parent; visible: st.state === "loading" }
        Column {
            anchors.centerIn: parent
            visible: st.state === "failed"
            spacing: 8
            TarnIcon {
                objectName: "chat-media-video-unavailable"
                anchors.horizontalCenter: parent.horizontalCenter
                code: TarnIcons.video; size: 72; color: TarnTokens.textTertiary
            }
            TarnLabel {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Texts.t("app.chat_x.video_unavailable"); color: TarnTokens.textSecondary
            }
        }
        Item {
            id: videoBox
            objectName: "chat-media-video"
            visible: st.state === "ready"
            readonly property double fit: Math.min(stage.width / st.aspect, stage.height)
            width: videoBox.fit * st.aspect
            height: videoBox.fit
            anchors.centerIn: parent
            activeFocusOnTab: true
            focus: true
            Accessible.role: Accessible.Button
            Accessible.name: Texts.t(st.playing ? "app.chatsend.pause" : "app.chatsend.play")
            Accessible.onPressAction: st.togglePlay()
            Keys.onPressed: (event) => { if (TarnFocus.activates(event.key)) { event.accepted = true; st.togglePlay() } }
            VideoRenderer { anchors.fill: parent; source: st.video }
            TapHandler { onTapped: st.togglePlay() }
            Rectangle {
                objectName: "chat-media-video-play"
                anchors.centerIn: parent
                width: 64; height: 64; radius: 32
                color: Qt.rgba(0, 0, 0, 0.5)
                opacity: st.playing ? 0 : 1
                Behavior on opacity { enabled: !TarnTheme.reduceMotion; NumberAnimation { duration: 150 } }
                Accessible.ignored: true
                TarnIcon { anchors.centerIn: parent; code: st.playing ? TarnIcons.pause : TarnIcons.play; size: 32; color: "white" }
            }
            TarnFocusRing { radius: 4 }
        }
    }

    // The strip of pictures; outside the chosen part it is dimmed.
    Item {
        id: bar
        objectName: "chat-media-trim-bar"
        anchors { left: parent.left; right: parent.right; bottom: summary.top; bottomMargin: 8; leftMargin: 14; rightMargin: 14 }
        height: 56
        visible: st.state === "ready"
        function xOf(us) { return st.total > 0 ? bar.width * us / st.total : 0 }
        function usAt(x) { return st.total * Math.max(0, Math.min(1, x / Math.max(1, bar.width))) }
        Row {
            anchors.fill: parent
            clip: true
            Repeater {
                model: st.frames
                delegate: Image {
                    required property string modelData
                    width: bar.width / Math.max(1, st.frames.length); height: bar.height
                    fillMode: Image.PreserveAspectCrop
                    source: modelData
                }
            }
        }
        Rectangle { anchors.fill: parent; color: TarnTokens.fill; visible: st.frames.length === 0; radius: 6 }
        Rectangle { x: 0; width: bar.xOf(st.start); height: parent.height; color: Qt.rgba(0, 0, 0, 0.6) }
        Rectangle { x: bar.xOf(st.end); width: bar.width - x; height: parent.height; color: Qt.rgba(0, 0, 0, 0.6) }
        Rectangle {
            x: bar.xOf(st.start); width: bar.xOf(st.end) - x; height: parent.height
            color: "transparent"; border.color: "white"; border.width: 2; radius: 4
        }
        Rectangle {
            objectName: "chat-media-trim-position"
            visible: st.playing
            x: bar.xOf(st.position) - 1; width: 2; height: parent.height; color: "white"
        }
        component Handle: Item {
            id: handle
            required property bool isStart
            required property string label
            readonly property double at: handle.isStart ? st.start : st.end
            x: bar.xOf(handle.at) - width / 2
            width: 28; height: bar.height + 8; y: -4
            activeFocusOnTab: true
            Accessible.role: Accessible.Slider
            Accessible.name: Texts.t(handle.label, { time: editor.timeText(handle.at) })
            Keys.onPressed: (event) => {
                const steps = event.modifiers & Qt.ShiftModifier ? 10 : 1
                if (event.key === Qt.Key_Left || event.key === Qt.Key_Down) handle.stepBy(-steps)
                else if (event.key === Qt.Key_Right || event.key === Qt.Key_Up) handle.stepBy(steps)
                else if (event.key === Qt.Key_Home) handle.moveTo(0)
                else if (event.key === Qt.Key_End) handle.moveTo(st.total)
                else return
                event.accepted = true
            }
            function stepBy(n) { if (handle.isStart) st.stepStart(n); else st.stepEnd(n) }
            function moveTo(us) { if (handle.isStart) st.moveStart(us); else st.moveEnd(us) }
            // An accent tab rounded on its outer side, with a grip line.
            Item {
                anchors.centerIn: parent
                width: 14; height: parent.height
                clip: true
                Rectangle {
                    x: handle.isStart ? 0 : -8
                    width: parent.width + 8; height: parent.height; radius: 6
                    color: TarnTokens.accent
                }
                Rectangle { anchors.centerIn: parent; width: 2; height: 19.6; radius: 1; color: TarnTokens.onAccent }
            }
            // A drag moves the handle by the pointer's travel since the press, wherever it was grabbed.
            MouseArea {
                property real pressX: 0
                property real startX: 0
                anchors.fill: parent
                cursorShape: Qt.SizeHorCursor
                preventStealing: true
                onPressed: (mouse) => {
                    handle.forceActiveFocus(Qt.MouseFocusReason)
                    pressX = handle.mapToItem(bar, mouse.x, 0).x
                    startX = bar.xOf(handle.at)
                }
                onPositionChanged: (mouse) => handle.moveTo(bar.usAt(startX + handle.mapToItem(bar, mouse.x, 0).x - pressX))
            }
            TarnFocusRing { radius: 4 }
        }
        Handle { objectName: "chat-media-trim-start"; isStart: true; label: "app.chatsend.trim_start" }
        Handle { objectName: "chat-media-trim-end"; isStart: false; label: "app.chatsend.trim_end" }
    }

    TarnLabel {
        id: summary
        objectName: "chat-media-trim-summary"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        horizontalAlignment: Text.AlignHCenter
        visible: st.state === "ready"
        textStyle: "caption"
        color: st.tooLarge ? TarnTokens.danger : TarnTokens.textSecondary
        text: st.tooLarge ? Texts.t("app.chatsend.trim_too_large", { length: st.summaryLength })
                          : Texts.t("app.chatsend.trim_summary", { length: st.summaryLength, size: st.summarySize })
    }
}
