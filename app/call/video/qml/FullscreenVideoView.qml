pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tarn.Call
import Tarn.Design

// The call's video over the whole window: the stage, a button to leave, the sharing badge and
// a bar of video controls. Closes itself when the call ends or carries no video any more.
Popup {
    id: page
    property var video: null
    parent: Overlay.overlay
    x: 0; y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    // Opened and closed by the state (which closes it when the call loses its video).
    readonly property bool wanted: video !== null && video.fullscreenOpen
    onWantedChanged: wanted ? open() : close()
    onClosed: if (video) video.closeFullscreen()
    enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: TarnTheme.reduceMotion ? 0 : 180 } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: TarnTheme.reduceMotion ? 0 : 300 } }
    Overlay.modal: Rectangle { color: "black" }
    background: Rectangle { color: "black" }
    Item {
        objectName: "call-fullscreen"
        anchors.fill: parent
        CallVideoState {
            id: state
            callId: page.video ? page.video.callId : ""
            fullscreen: true
            areaWidth: stage.width
            areaHeight: stage.height
        }
        CallVideoStage {
            id: stage
            anchors.fill: parent
            visible: state.hasVideo
            video: state
            stageKey: "call-video-fullscreen-" + state.callId
            gridKey: "call-video-fullscreen-grid-" + state.callId
            insetTop: 56
            insetBottom: 110
        }
        TarnIconButton {
            objectName: "call-fullscreen-collapse"
            x: 8; y: 8
            icon: 0xE11A
            hasColour: true
            colour: "white"
            tooltip: state.text("app.call.video.collapse")
            onClicked: page.video.closeFullscreen()
        }
        SharingBadge {
            objectName: "call-fullscreen-sharing-badge"
            visible: state.sharingBadge !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            maxWidth: parent.width - 120
            text: state.sharingBadge
        }
        Rectangle {
            objectName: "call-fullscreen-controls"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            width: bar.implicitWidth + 16
            height: bar.implicitHeight + 12
            radius: 16
            color: Qt.rgba(0, 0, 0, 0.35)
            Row {
                id: bar
                anchors.centerIn: parent
                spacing: 8
                TarnIconButton {
                    objectName: "call-fullscreen-camera"
                    icon: state.localOn ? 0xE1A5 : 0xE1A6
                    enabled: state.cameraEnabled
                    hasColour: true
                    colour: "white"
                    tooltip: state.cameraLabel
                    onClicked: state.toggleCamera()
                }
                TarnIconButton {
                    objectName: "call-fullscreen-switch"
                    visible: state.canSwitchCamera
                    icon: 0xE17C
                    hasColour: true
                    colour: "white"
                    tooltip: state.text("app.call.video.switch_camera")
                    onClicked: state.switchCamera()
                }
                TarnIconButton {
                    objectName: "call-fullscreen-share"
                    visible: state.canShare
                    icon: state.localSharing ? 0xE150 : 0xE14F
                    hasColour: true
                    colour: "white"
                    tooltip: state.shareLabel
                    onClicked: state.toggleScreenShare()
                }
            }
        }
        ScreenSharePicker { video: state }
    }
}
