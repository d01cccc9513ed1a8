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
        remoteStream: stage.video.remote.frames
        localStream: stage.video.preview.frames
        localHasVideo: stage.video.preview.hasFrames
        mirrorSelf: stage.video.preview.mirror
        pipSize: Qt.size(stage.video.preview.width, stage.video.preview.height)
        pipCorner: stage.video.preview.corner
        pipInsets: ({ "left": 0, "top": stage.insetTop, "right": 0, "bottom": stage.insetBottom })
        pipLabel: stage.video.preview.label
        onPipCornerMoved: (corner) => stage.video.preview.setCorner(corner)
        placeholder: Component {
            Item {
                objectName: stage.video.remote.cameraOff ? "call-video-remote-camera-off" : "call-video-remote-placeholder"
                VideoPlaceholder {
                    anchors.centerIn: parent
                    avatarSize: 72
                    name: stage.video.remote.placeholderName
                    starting: stage.video.remote.placeholderStarting
                    waiting: stage.video.remote.placeholderWaiting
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
        visible: stage.video.remote.paused
        text: stage.video.text("app.call.video.paused")
    }
}
