import QtQuick
import Tarn.Design

// The camera prompt as a dark card over the video: the far end turned its camera on, and the
// two answers. It takes no space while no prompt waits for the call.
Rectangle {
    id: card
    property var video: null
    readonly property bool present: video !== null && video.camera.cameraPrompt !== ""
    objectName: "video-prompt-banner-dark"
    visible: present
    implicitWidth: Math.max(message.implicitWidth, actions.implicitWidth) + 32
    implicitHeight: present ? column.implicitHeight + 24 : 0
    radius: 16
    color: Qt.rgba(0, 0, 0, 0.55)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message.text
    Column {
        id: column
        x: 16; y: 12
        width: card.width - 32
        spacing: 8
        TarnLabel {
            id: message
            objectName: "video-prompt-message"
            width: parent.width
            wrapMode: Text.Wrap
            color: "white"
            text: card.video ? card.video.camera.cameraPrompt : ""
        }
        CameraPromptActions {
            id: actions
            width: parent.width
            turnOnLabel: card.video ? card.video.text("app.native.video_turn_on_camera") : ""
            notNowLabel: card.video ? card.video.text("app.call.video.not_now") : ""
            onTurnOn: card.video.camera.cameraPromptTurnOn()
            onNotNow: card.video.camera.cameraPromptNotNow()
        }
    }
}
