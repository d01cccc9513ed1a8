import QtQuick
import Tarn.Design

// The camera prompt's two answers: turn our camera on too, or not now. They wrap to a second
// line when narrow.
Flow {
    id: actions
    property string turnOnLabel: ""
    property string notNowLabel: ""
    signal turnOn()
    signal notNow()
    spacing: 8
    TarnButton {
        objectName: "video-prompt-turn-on"
        size: "small"
        label: actions.turnOnLabel
        onClicked: actions.turnOn()
    }
    TarnButton {
        objectName: "video-prompt-not-now"
        variant: "ghost"
        size: "small"
        label: actions.notNowLabel
        onClicked: actions.notNow()
    }
}
