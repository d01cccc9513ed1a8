pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tarn.Callscreen
import Tarn.Design

// The call's video over the whole window: the stage, a button to leave, the sharing badge, the
// live captions, the camera prompt and a bar of video controls. Closes itself when the call
// ends or carries no video any more.
Popup {
    id: page
    property var video: null
    parent: Overlay.overlay
    x: 0; y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    // Keys go to the page while it shows: Tab walks its controls, Esc leaves.
    focus: true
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
            onCameraDenied: deniedDialog.open()
        }
        // The camera button and the prompt's "turn on" ask the camera first; a refusal says so here.
        CameraDeniedDialog {
            id: deniedDialog
            message: state.text("app.call.video.camera_denied")
            closeLabel: state.text("app.call.close")
            settingsLabel: state.text("app.onboarding.open_settings")
            onSettingsChosen: state.camera.openCameraSettings()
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
            visible: state.share.badge !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            y: 8
            maxWidth: parent.width - 120
            text: state.share.badge
        }
        Column {
            id: bottom
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            width: Math.min(560, parent.width - 32)
            spacing: 8
            CaptionsPanel {
                id: captions
                objectName: "call-fullscreen-captions-panel-" + state.callId
                callId: state.callId
                width: parent.width
                height: present ? Math.min(implicitHeight, page.height / 3) : 0
            }
            CameraPromptCard {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, implicitWidth)
                video: state
            }
            Rectangle {
                objectName: "call-fullscreen-controls"
                anchors.horizontalCenter: parent.horizontalCenter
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
                        enabled: state.camera.cameraEnabled
                        hasColour: true
                        colour: "white"
                        tooltip: state.camera.cameraLabel
                        onClicked: state.camera.toggleCamera()
                    }
                    TarnIconButton {
                        objectName: "call-fullscreen-switch"
                        visible: state.camera.canSwitchCamera
                        icon: 0xE17C
                        hasColour: true
                        colour: "white"
                        tooltip: state.text("app.call.video.switch_camera")
                        onClicked: state.camera.switchCamera()
                    }
                    TarnIconButton {
                        objectName: "call-fullscreen-share"
                        visible: state.share.canShare
                        icon: state.preview.sharing ? 0xE150 : 0xE14F
                        hasColour: true
                        colour: "white"
                        tooltip: state.share.shareLabel
                        onClicked: state.share.toggleScreenShare()
                    }
                    TarnIconButton {
                        objectName: "call-fullscreen-captions"
                        visible: captions.panelState.available
                        icon: captions.panelState.on ? 0xE3A4 : 0xE5C1
                        hasColour: true
                        colour: "white"
                        tooltip: captions.panelState.text("app.captions.button")
                        onClicked: captions.panelState.toggle()
                    }
                }
            }
        }
        // The caption language sheet of the panel above.
        Repeater {
            model: captions.panelState.language.sheetOpen ? 1 : 0
            CaptionLanguagePicker { panelState: captions.panelState }
        }
        ScreenSharePicker { video: state }
    }
}
