import QtQuick
import QtQuick.Controls
import Tarn.Callscreen
import Tarn.Design

// The call screen's video pane: the call's video with the badges and the controls in the top
// right corner (switch camera, share the screen, full screen), clipped to a rounded box.
Rectangle {
    id: pane
    objectName: "call-video-pane"
    property string callId: ""
    readonly property alias video: state
    // The call carries video: the call screen gives the pane its space.
    readonly property bool hasVideo: state.hasVideo
    // What the user is told about a share that did not start (shown by the call screen's toast).
    signal notice(string message)
    color: "black"
    radius: 16
    clip: true
    antialiasing: true
    CallVideoState {
        id: state
        callId: pane.callId
        areaWidth: stage.width
        areaHeight: stage.height
        onNotice: (key, message) => pane.notice(message)
    }
    CallVideoStage {
        id: stage
        anchors.fill: parent
        video: state
        stageKey: "call-video-" + pane.callId
        gridKey: "call-video-grid-" + pane.callId
        insetTop: 48
    }
    Rectangle {
        objectName: "call-video-remote-muted"
        visible: state.remote.mutedName !== ""
        x: 8; y: 8
        width: mutedRow.implicitWidth + 16
        height: mutedRow.implicitHeight + 8
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.55)
        Row {
            id: mutedRow
            anchors.centerIn: parent
            spacing: 6
            TarnIcon { code: TarnIcons.micOff; size: 14; color: "white"; anchors.verticalCenter: parent.verticalCenter }
            TarnLabel { text: state.remote.mutedName; textFormat: Text.PlainText; textStyle: "caption"; color: "white" }
        }
    }
    SharingBadge {
        id: sharingBadge
        objectName: "call-video-sharing-badge"
        visible: state.share.badge !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        maxWidth: pane.width - 120
        text: state.share.badge
    }
    // The camera is a test picture: said under the top badges, clear of the tiles' labels.
    TarnLabel {
        objectName: "call-video-test-picture"
        visible: state.preview.testPictureNote !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        y: sharingBadge.visible ? sharingBadge.y + sharingBadge.height + 6 : 14
        width: Math.min(implicitWidth, pane.width - 120)
        text: state.preview.testPictureNote
        textStyle: "caption"
        color: "white"
        opacity: 0.8
        elide: Text.ElideRight
    }
    Column {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 4
        spacing: 4
        TarnIconButton {
            objectName: "call-video-switch"
            visible: state.camera.canSwitchCamera
            icon: 0xE17C
            hasColour: true
            colour: "white"
            tooltip: state.text("app.call.video.switch_camera")
            onClicked: state.camera.switchCamera()
        }
        TarnIconButton {
            objectName: "call-video-share"
            visible: state.share.canShare
            icon: state.preview.sharing ? 0xE150 : 0xE14F
            hasColour: true
            colour: "white"
            tooltip: state.share.shareLabel
            onClicked: state.share.toggleScreenShare()
        }
        TarnIconButton {
            objectName: "call-video-fullscreen"
            icon: 0xE112
            hasColour: true
            colour: "white"
            tooltip: state.text("app.call.video.fullscreen")
            onClicked: state.openFullscreen()
        }
    }
    ScreenSharePicker { video: state }
    FullscreenVideoView { video: state }
}
