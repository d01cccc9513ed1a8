pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Inbox
import Tarn.Platform

// A team-inbox video over the whole window, on black: close and share above, the video at its
// own aspect ratio with play/pause and a progress bar to seek on, a spinner while it is
// prepared, "unavailable" with an open button when it cannot be played. Esc closes it; its file
// goes with it.
B.Popup {
    id: viewer
    objectName: "inbox-video-page"
    property alias screen: st.screen
    property alias messageId: st.messageId
    readonly property alias state: st
    parent: T.Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 400
    height: parent ? parent.height : 300
    modal: true
    focus: true
    padding: 0
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: "black" }
    onOpened: { st.start(); closeButton.forceActiveFocus() }

    InboxVideoViewerState { id: st }

    contentItem: Item {
        Row {
            id: bar
            x: 8
            y: 8
            spacing: 8
            TarnIconButton {
                id: closeButton
                objectName: "inbox-video-close"
                icon: TarnIcons.close
                tooltip: Texts.t("app.inbox_video.close")
                colour: "white"
                hasColour: true
                activeFocusOnTab: true
                Keys.onReturnPressed: viewer.close()
                Keys.onSpacePressed: viewer.close()
                onClicked: viewer.close()
            }
            TarnIconButton {
                objectName: "inbox-video-share"
                icon: TarnIcons.send
                tooltip: Texts.t("app.inbox_video.open")
                colour: "white"
                hasColour: true
                activeFocusOnTab: true
                Keys.onReturnPressed: st.share()
                Keys.onSpacePressed: st.share()
                onClicked: st.share()
            }
        }
        Item {
            id: body
            anchors { top: bar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }
            Column {
                anchors.centerIn: parent
                spacing: 16
                visible: st.failed
                TarnLabel {
                    objectName: "inbox-video-unavailable"
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: "white"
                    text: Texts.t("app.inbox_video.unavailable")
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                TarnButton {
                    objectName: "inbox-video-open"
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: Texts.t("app.inbox_video.open")
                    onClicked: st.share()
                }
            }
            TarnSpinner {
                anchors.centerIn: parent
                visible: !st.failed && !st.ready
                colour: "white"
                size: 32
            }
            VideoRenderer {
                objectName: "inbox-video-frames"
                visible: st.ready && !st.failed
                anchors { top: parent.top; left: parent.left; right: parent.right; bottom: controls.top; bottomMargin: 12 }
                source: st.frames
            }
            Row {
                id: controls
                visible: st.ready && !st.failed
                anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
                spacing: 12
                TarnIconButton {
                    id: toggle
                    objectName: "inbox-video-toggle"
                    icon: st.playing ? TarnIcons.pause : TarnIcons.play
                    tooltip: Texts.t(st.playing ? "app.inbox_video.pause" : "app.inbox_video.resume")
                    colour: "white"
                    hasColour: true
                    activeFocusOnTab: true
                    Keys.onReturnPressed: st.toggle()
                    Keys.onSpacePressed: st.toggle()
                    onClicked: st.toggle()
                }
                Rectangle {
                    objectName: "inbox-video-progress"
                    width: Math.max(120, Math.min(body.width - toggle.width - 12, 640))
                    height: 6
                    radius: 3
                    anchors.verticalCenter: parent.verticalCenter
                    color: "#505050"
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Slider
                    Accessible.name: Texts.t("app.inbox_video.progress")
                    Accessible.description: Math.round(st.progress * 100) + " %"
                    Keys.onLeftPressed: st.seekTo(st.progress - 0.05)
                    Keys.onRightPressed: st.seekTo(st.progress + 0.05)
                    Rectangle { width: parent.width * st.progress; height: parent.height; radius: 3; color: "white" }
                    TapHandler { onTapped: (point) => st.seekTo(point.position.x / parent.width) }
                }
            }
        }
    }
}
