import QtQuick
import Tarn.Design

// Over a remote picture that stopped moving.
Rectangle {
    id: overlay
    objectName: "video-paused"
    property string text: ""
    color: Qt.rgba(0, 0, 0, 0.6)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
    Row {
        anchors.centerIn: parent
        spacing: 8
        TarnIcon { code: 0xE1A6; size: 16; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        TarnLabel { text: overlay.text; textStyle: "body"; color: "white" }
    }
}
