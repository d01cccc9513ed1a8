pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design
import Tarn.Inbox
import Tarn.Platform

// The media of one MMS, in the server's order: inline images, video and audio tiles, and file
// rows (which open in the system's program). Takes no space until its parts are known.
Column {
    id: view
    required property string messageId
    // Only a message with media asks for its parts.
    property bool active: true
    objectName: "sms-media-" + view.messageId
    spacing: 4
    width: implicitWidth
    MmsPartsState {
        id: media
        onFileReady: (file) => media.openReady(file)
        onFileKept: (key, args) => TarnItems.showToast(view, Texts.t(key, args), {})
    }
    visible: view.active
    Component.onCompleted: if (view.active) media.start(view.messageId)
    Component.onDestruction: media.end()

    Repeater {
        model: media.parts
        delegate: Item {
            id: part
            required property string partId
            required property string kind
            required property string contentType
            required property string sizeText
            required property string imageSource
            required property bool loading
            required property bool failed
            required property bool playing
            required property bool ready
            required property string clock
            required property real progress
            width: Math.max(image.visible ? image.width : 0, video.visible ? video.width : 0,
                            audio.visible ? audio.implicitWidth : 0, file.visible ? file.implicitWidth : 0)
            implicitWidth: width
            height: part.kind === "image" ? image.height : part.kind === "video" ? video.height
                    : part.kind === "audio" ? audio.implicitHeight : file.implicitHeight

            Item {
                id: image
                objectName: "sms-media-image-" + part.partId
                visible: part.kind === "image"
                width: preview.visible ? preview.width : 220
                height: preview.visible ? preview.height : 140
                Rectangle { anchors.fill: parent; visible: !preview.visible; radius: 8; color: Qt.rgba(0, 0, 0, 0.12) }
                ImagePreview {
                    id: preview
                    source: part.imageSource
                    closeLabel: Texts.t("app.sms.media.close")
                    accessibleName: Texts.t("app.sms.media.image")
                }
            }

            Column {
                id: video
                objectName: "sms-media-video-" + part.partId
                visible: part.kind === "video"
                width: 240
                spacing: 5
                Rectangle {
                    width: 240; height: 140
                    radius: 8
                    clip: true
                    color: Qt.rgba(0, 0, 0, 0.12)
                    VideoRenderer {
                        anchors.fill: parent
                        visible: part.ready
                        source: part.ready ? media.videoFrames(part.partId) : null
                    }
                    TarnSpinner { anchors.centerIn: parent; visible: part.loading }
                    TarnIconButton {
                        objectName: "sms-media-video-play-" + part.partId
                        anchors.centerIn: parent
                        visible: !part.loading && !part.ready
                        iconSize: 40
                        icon: part.failed ? TarnIcons.refresh : TarnIcons.play
                        tooltip: Texts.t("app.sms.media.video_play")
                        onClicked: media.toggleVideo(part.partId)
                    }
                }
                Row {
                    visible: part.ready
                    height: visible ? implicitHeight : 0
                    spacing: 8
                    TarnIconButton {
                        id: videoToggle
                        objectName: "sms-media-video-toggle-" + part.partId
                        icon: part.playing ? TarnIcons.pause : TarnIcons.play
                        tooltip: Texts.t(part.playing ? "app.sms.media.audio_pause" : "app.sms.media.video_play")
                        onClicked: media.toggleVideo(part.partId)
                    }
                    Item {
                        objectName: "sms-media-video-progress-" + part.partId
                        width: 240 - videoToggle.width - 8; height: videoToggle.height
                        Accessible.role: Accessible.ProgressBar
                        Accessible.name: Texts.t("app.sms.media.video_progress")
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width; height: 4; radius: 2
                            color: TarnTokens.border
                            Rectangle { width: parent.width * part.progress; height: parent.height; radius: 2; color: TarnTokens.accent }
                        }
                        TapHandler { onTapped: (point) => media.seekVideo(part.partId, point.position.x / parent.width) }
                    }
                }
            }

            Row {
                id: audio
                objectName: "sms-media-audio-" + part.partId
                visible: part.kind === "audio"
                spacing: 8
                TarnIconButton {
                    objectName: "sms-media-audio-toggle-" + part.partId
                    enabled: !part.loading
                    loading: part.loading
                    icon: part.failed ? TarnIcons.error : part.playing ? TarnIcons.pause : TarnIcons.play
                    tooltip: Texts.t(part.playing ? "app.sms.media.audio_pause" : "app.sms.media.audio_play")
                    onClicked: media.toggleAudio(part.partId)
                }
                TarnLabel {
                    objectName: "sms-media-audio-clock-" + part.partId
                    anchors.verticalCenter: parent.verticalCenter
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                    text: part.clock
                }
            }

            Item {
                id: file
                objectName: "sms-media-file-" + part.partId
                visible: part.kind === "file"
                implicitWidth: fileRow.implicitWidth
                implicitHeight: fileRow.implicitHeight + 8
                activeFocusOnTab: visible
                Accessible.role: Accessible.Button
                Accessible.name: fileLabel.text
                Accessible.onPressAction: media.openFile(part.partId)
                Keys.onPressed: (e) => { if (TarnFocus.activates(e.key)) { e.accepted = true; media.openFile(part.partId) } }
                TarnFocusRing { radius: 6 }
                Row {
                    id: fileRow
                    y: 4
                    spacing: 6
                    TarnIcon { anchors.verticalCenter: parent.verticalCenter; code: TarnIcons.paperclip; size: 18 }
                    TarnLabel {
                        id: fileLabel
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 220)
                        elide: Text.ElideMiddle
                        textFormat: Text.PlainText
                        color: TarnTokens.textSecondary
                        text: Texts.t("app.sms.media.file", { type: part.contentType, size: part.sizeText })
                    }
                }
                TapHandler { onTapped: media.openFile(part.partId) }
            }
        }
    }
}
