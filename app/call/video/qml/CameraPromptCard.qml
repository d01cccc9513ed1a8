import QtQuick
import Tarn.Design

// The far end turned its camera on, said over video: the message in white on a dark card and
// the two answers (turn ours on too, or not now).
Rectangle {
    id: card
    objectName: "video-prompt-banner-dark"
    property string message: ""
    property string turnOnLabel: ""
    property string notNowLabel: ""
    signal turnOn()
    signal notNow()
    visible: message !== ""
    width: Math.min(560, implicitWidth)
    implicitWidth: Math.max(text.implicitWidth, actions.implicitWidth) + 32
    implicitHeight: column.implicitHeight + 24
    height: visible ? implicitHeight : 0
    radius: 16
    color: Qt.rgba(0, 0, 0, 0.55)
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message
    Column {
        id: column
        x: 16; y: 12
        width: card.width - 32
        spacing: 8
        TarnLabel {
            id: text
            width: Math.min(implicitWidth, parent.width)
            wrapMode: Text.Wrap
            color: "white"
            text: card.message
        }
        Flow {
            id: actions
            width: parent.width
            spacing: 8
            TarnButton {
                objectName: "video-prompt-turn-on"
                size: "small"
                label: card.turnOnLabel
                onClicked: card.turnOn()
            }
            TarnButton {
                objectName: "video-prompt-not-now"
                variant: "ghost"
                size: "small"
                label: card.notNowLabel
                onClicked: card.notNow()
            }
        }
    }
}
