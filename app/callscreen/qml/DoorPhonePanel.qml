import QtQuick
import Tarn.Callscreen
import Tarn.Design

// The door phone of the call: its camera picture (refreshed every second) and the door opener
// with the outcome below. Nothing while the call is not with one of the user's door phones.
Column {
    id: panel
    property string remoteNumber: ""
    objectName: "door-panel"
    visible: door.shown
    spacing: 12
    topPadding: door.shown ? 12 : 0

    DoorPhonePanelState { id: door; remoteNumber: panel.remoteNumber }

    Rectangle {
        id: frame
        visible: door.hasSnapshot
        width: 240; height: 180
        radius: 12
        anchors.horizontalCenter: parent.horizontalCenter
        color: TarnTokens.fill
        clip: true
        Image {
            objectName: "door-snapshot"
            anchors.fill: parent
            visible: door.pictureReady
            source: door.picture
            fillMode: Image.PreserveAspectCrop
            cache: false
            smooth: true
            Accessible.role: Accessible.Graphic
            Accessible.name: door.text("app.door.camera", { "name": door.doorName })
        }
        TarnSpinner {
            visible: !door.pictureReady
            anchors.centerIn: parent
        }
    }
    TarnButton {
        objectName: "door-open"
        visible: door.canOpen
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "secondary"
        icon: 0xE0D4
        label: door.text("app.door.open")
        enabled: !door.busy
        loading: door.busy
        onClicked: door.openDoor()
    }
    TarnLabel {
        objectName: "door-message"
        visible: door.message !== ""
        width: parent.width
        text: door.message
        horizontalAlignment: Text.AlignHCenter
        color: TarnTokens.textSecondary
        maximumLineCount: 3
    }
}
