pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design
import Tarn.Platform

// A video note in its bubble: the round poster with its length; a tap (Space, Enter) fetches
// and plays it in a larger circle with the played part as a ring, a second tap pauses. At the
// end it is the poster again.
Item {
    id: note
    property string attachmentId: ""
    // m:ss of the note's length, and its poster (a data URL, or empty).
    property string length: ""
    property string poster: ""
    property real screenWidth: 420
    // What lies around the circle (the bubble's colour).
    property color surround: TarnTokens.background
    readonly property VideoNotePlayerState st: VideoNotePlayerState { attachmentId: note.attachmentId }
    readonly property real diameter: st.active ? Math.min(300, screenWidth * 0.72) : 200
    width: diameter + 8
    height: width
    Behavior on width {
        NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 120; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.25, 1.0, 0.4, 1.12, 1, 1] }
    }
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: Texts.t("app.msg3v.note_label", { length: note.length })
    Accessible.description: Texts.t(st.playing ? "app.msg3v.note_pause" : "app.msg3v.note_play")
    Accessible.onPressAction: st.tap()
    Keys.onPressed: (e) => {
        if (!TarnFocus.activates(e.key)) return
        e.accepted = true
        note.st.tap()
    }
    TarnFocusRing { radius: width / 2 }

    Item {
        id: circle
        objectName: "chat-video-note-" + note.attachmentId
        anchors.fill: parent
        anchors.margins: 4
        Rectangle { anchors.fill: parent; color: TarnTokens.fillStrong }
        Image {
            id: posterImage
            objectName: "chat-video-note-poster-" + note.attachmentId
            anchors.fill: parent
            visible: note.poster !== "" && status === Image.Ready && !note.st.active
            source: note.poster
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        TarnIcon {
            anchors.centerIn: parent
            visible: !note.st.active && (note.poster === "" || posterImage.status === Image.Error)
            code: TarnIcons.video
            size: 40
            color: TarnTokens.textSecondary
        }
        VideoRenderer {
            objectName: "chat-video-note-video-" + note.attachmentId
            anchors.fill: parent
            visible: note.st.active
            cover: true
            source: note.st.frames
        }
        RoundMask { anchors.fill: parent; colour: note.surround }
    }
    NoteProgressRing {
        objectName: "chat-video-note-ring"
        anchors.fill: parent
        stroke: 3
        value: note.st.progress
        colour: note.st.active || note.st.downloading ? TarnTokens.accent : "transparent"
    }
    TarnIcon {
        objectName: "chat-video-note-glyph-" + note.attachmentId
        visible: !note.st.active
        anchors.centerIn: parent
        code: note.st.failed ? TarnIcons.refresh : TarnIcons.play
        size: 36
        color: "white"
        opacity: 0.92
    }
    // The time chip: the time left while playing, else the note's length.
    Rectangle {
        id: chip
        objectName: "chat-video-note-time-" + note.attachmentId
        readonly property string text: note.st.active ? note.st.remainingText : note.length
        x: 4 + note.diameter * 0.18
        y: 4 + note.diameter * 0.94 - height
        width: chipRow.implicitWidth + 12
        height: 20
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.45)
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 3
            TarnIcon { visible: note.st.active; anchors.verticalCenter: parent.verticalCenter; code: TarnIcons.speaker; size: 12; color: "white" }
            TarnLabel {
                anchors.verticalCenter: parent.verticalCenter
                textStyle: "caption"
                color: "white"
                text: chip.text
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: note.st.tap()
    }
}
