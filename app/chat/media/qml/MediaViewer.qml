import QtQuick
import Tarn.Design
import Tarn.Platform

// The full-screen viewer of a room's photos and videos over a MediaViewerState: close, the
// position among the items, Save; the photo (zoomable with the wheel up to 6×) or the video
// with play/pause, scrubbing and its time; the caption. Left/Right page, Esc closes, and a
// vertical swipe of 120 px (or a fast flick) closes too.
Rectangle {
    id: viewer
    required property var viewerState
    readonly property var st: viewerState

    objectName: "chat-viewer"
    visible: st.open
    color: "black"
    focus: visible
    // After the tap that opened it has ended (a tap on the room may move the focus itself).
    onVisibleChanged: if (visible) focusLater.restart()
    Timer { id: focusLater; interval: 0; onTriggered: if (viewer.visible) viewer.forceActiveFocus() }
    // Esc is the viewer's while it is open, not the page's shortcut below it.
    Keys.onShortcutOverride: (e) => e.accepted = e.key === Qt.Key_Escape
    Keys.onPressed: (e) => {
        if (e.key === Qt.Key_Escape) viewer.st.close()
        else if (e.key === Qt.Key_Left) viewer.st.previous()
        else if (e.key === Qt.Key_Right) viewer.st.next()
        else if (e.key === Qt.Key_Space && viewer.st.kind === "video") viewer.st.video.togglePlay()
        else return
        e.accepted = true
    }
    // Clicks do not reach the room below.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (w) => w.accepted = true }

    Item {
        id: header
        width: parent.width; height: 56
        z: 2
        TarnIconButton {
            objectName: "chat-viewer-close"
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.close
            hasColour: true; colour: "white"
            tooltip: Texts.t("app.chat_files.close")
            onClicked: viewer.st.close()
        }
        TarnLabel {
            objectName: "chat-viewer-index"
            anchors.centerIn: parent
            visible: viewer.st.count >= 2
            color: "white"
            textStyle: "headline"
            text: Texts.t("app.chat_x.media_of", {index: viewer.st.index + 1, count: viewer.st.count})
        }
        TarnIconButton {
            objectName: "chat-viewer-save"
            anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
            glyph: "⤓"
            hasColour: true; colour: "white"
            tooltip: Texts.t("app.chat_x.media_save")
            onClicked: viewer.st.saving.save()
        }
    }

    Item {
        id: swipe
        objectName: "chat-viewer-swipe"
        property real offset: 0
        property bool dragging: drag.active
        y: header.height + offset
        width: parent.width
        height: parent.height - header.height - captionBox.height
        opacity: viewer.st.opacityAt(offset)
        Behavior on offset { enabled: !swipe.dragging; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        DragHandler {
            id: drag
            target: null
            xAxis.enabled: false
            property real startY: 0
            onActiveChanged: {
                if (active) {
                    startY = centroid.scenePosition.y
                } else {
                    if (viewer.st.swipeEnds(swipe.offset, centroid.velocity.y)) viewer.st.close()
                    swipe.offset = 0
                }
            }
            onCentroidChanged: if (active) swipe.offset = centroid.scenePosition.y - startY
        }

        // Photo page.
        Item {
            anchors.fill: parent
            visible: viewer.st.kind === "image"
            clip: true
            Image {
                id: photo
                objectName: "chat-viewer-photo-" + viewer.st.attachmentId
                anchors.centerIn: parent
                width: parent.width; height: parent.height
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                // Decoded at the screen's size (twice, for zooming in), never the sender's.
                sourceSize.width: Math.ceil(width * Screen.devicePixelRatio * 2)
                sourceSize.height: Math.ceil(height * Screen.devicePixelRatio * 2)
                source: viewer.st.imageSource
                scale: zoom.scale
                Accessible.role: Accessible.Graphic
                Accessible.name: viewer.st.fileName
                QtObject { id: zoom; property real scale: 1 }
                Connections { target: viewer.st; function onChanged() { if (viewer.st.imageSource === "") zoom.scale = 1 } }
            }
            WheelHandler {
                onWheel: (e) => zoom.scale = Math.max(1, Math.min(6, zoom.scale * (e.angleDelta.y > 0 ? 1.25 : 0.8)))
            }
            TarnSpinner { anchors.centerIn: parent; visible: viewer.st.loading }
            TarnLabel {
                objectName: "chat-viewer-photo-none"
                anchors.centerIn: parent
                visible: viewer.st.failed
                color: "white"
                text: Texts.t("app.chat_x.photo_no_preview")
            }
        }

        // Video page.
        Item {
            anchors.fill: parent
            visible: viewer.st.kind === "video"
            TarnIconButton {
                objectName: "chat-viewer-video-play"
                anchors.centerIn: parent
                visible: viewer.st.video.state === "idle"
                icon: TarnIcons.play
                iconSize: 48
                hasColour: true; colour: "white"
                tooltip: Texts.t("app.chat_x.video_play", {name: viewer.st.fileName})
                onClicked: viewer.st.video.play()
            }
            TarnSpinner { anchors.centerIn: parent; visible: viewer.st.video.state === "loading" }
            Column {
                anchors.centerIn: parent
                spacing: 16
                visible: viewer.st.video.state === "failed"
                TarnLabel {
                    objectName: "chat-viewer-video-unavailable"
                    anchors.horizontalCenter: parent.horizontalCenter
                    color: "white"
                    text: Texts.t("app.chat_x.video_unavailable")
                }
                TarnButton {
                    objectName: "chat-viewer-video-open"
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: Texts.t("app.chat_x.media_save")
                    onClicked: viewer.st.saving.save()
                }
            }
            VideoRenderer {
                objectName: "chat-viewer-video-" + viewer.st.attachmentId
                visible: viewer.st.video.state === "ready"
                width: parent.width
                height: parent.height - controls.height - 8
                source: viewer.st.video.frames
            }
            Row {
                id: controls
                visible: viewer.st.video.state === "ready"
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 32, 640)
                height: 48
                spacing: 12
                TarnIconButton {
                    id: toggle
                    objectName: "chat-viewer-video-toggle"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: viewer.st.video.playing ? TarnIcons.pause : TarnIcons.play
                    hasColour: true; colour: "white"
                    tooltip: Texts.t(viewer.st.video.playing ? "app.chat_x.voice_pause" : "app.chat_x.voice_play")
                    onClicked: viewer.st.video.togglePlay()
                }
                Rectangle {
                    objectName: "chat-viewer-video-progress"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - toggle.width - time.width - 24
                    height: 4; radius: 2
                    color: Qt.rgba(1, 1, 1, 0.3)
                    Rectangle { width: parent.width * viewer.st.video.progress; height: parent.height; radius: 2; color: "white" }
                    MouseArea {
                        anchors.fill: parent; anchors.margins: -12
                        onClicked: (m) => viewer.st.video.seekFraction((m.x - 12) / (width - 24))
                    }
                }
                TarnLabel {
                    id: time
                    objectName: "chat-viewer-video-time"
                    anchors.verticalCenter: parent.verticalCenter
                    color: "white"
                    textStyle: "caption"
                    text: viewer.st.video.timeText
                }
            }
        }

        TarnIconButton {
            objectName: "chat-viewer-prev"
            visible: viewer.st.index > 0
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            hasColour: true; colour: "white"
            onClicked: viewer.st.previous()
        }
        TarnIconButton {
            objectName: "chat-viewer-next"
            visible: viewer.st.index < viewer.st.count - 1
            anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronRight
            hasColour: true; colour: "white"
            onClicked: viewer.st.next()
        }
    }

    Column {
        id: captionBox
        anchors.bottom: parent.bottom
        width: parent.width
        padding: 16
        spacing: 4
        TarnLabel {
            objectName: "chat-viewer-caption"
            visible: viewer.st.caption !== ""
            width: parent.width - 32
            wrapMode: Text.Wrap
            color: "white"
            text: viewer.st.caption
        }
        TarnLabel {
            objectName: "chat-viewer-notice"
            visible: viewer.st.saving.noticeKey !== ""
            color: "white"
            textStyle: "caption"
            text: viewer.st.saving.noticeKey !== "" ? Texts.t(viewer.st.saving.noticeKey) : ""
        }
    }
}
