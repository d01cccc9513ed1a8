pragma ComponentBehavior: Bound
import QtQuick

// The video of one call: the one-to-one stage or the grid, with the paused overlay. Used by
// the call screen's pane and by the fullscreen view.
Item {
    id: stage
    property var video: null
    property string stageKey: ""
    property string gridKey: ""
    property real insetTop: 48
    property real insetBottom: 0
    VideoCallView {
        id: oneToOne
        objectName: stage.stageKey
        anchors.fill: parent
        visible: stage.video.oneToOne
        remoteStream: stage.video.remoteFrames
        localStream: stage.video.localFrames
        localHasVideo: stage.video.localHasFrames
        mirrorSelf: stage.video.mirrorLocal
        pipSize: Qt.size(stage.video.previewWidth, stage.video.previewHeight)
        pipCorner: stage.video.previewCorner
        pipInsets: ({ "left": 0, "top": stage.insetTop, "right": 0, "bottom": stage.insetBottom })
        pipLabel: stage.video.localLabel
        onPipCornerMoved: (corner) => stage.video.setPreviewCorner(corner)
        placeholder: Component {
            Item {
                objectName: stage.video.remoteCameraOff ? "call-video-remote-camera-off" : "call-video-remote-placeholder"
                VideoPlaceholder {
                    anchors.centerIn: parent
                    avatarSize: 72
                    name: stage.video.placeholderName
                    starting: stage.video.placeholderStarting
                    waiting: stage.video.placeholderWaiting
                    startingText: stage.video.text("app.call.video.remote_starting")
                    waitingText: stage.video.text("app.call.video.waiting")
                }
            }
        }
    }
    Item {
        objectName: stage.gridKey
        anchors.fill: parent
        visible: !stage.video.oneToOne
        VideoGrid {
            anchors.fill: parent
            video: stage.video
            insetTop: stage.insetTop
            insetBottom: stage.insetBottom
        }
    }
    VideoPausedOverlay {
        anchors.fill: parent
        visible: stage.video.paused
        text: stage.video.text("app.call.video.paused")
    }
}
