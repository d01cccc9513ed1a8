import QtQuick
import Tarn.Design

// The play button of a voicemail row: a 44 px target with the play icon, the pause icon while
// the message plays; read out as a button named by `label`.
Item {
    id: button
    property bool playing: false
    property string label: ""
    signal pressed()
    width: 44
    height: 44
    Accessible.role: Accessible.Button
    Accessible.name: button.label
    Accessible.onPressAction: button.pressed()
    activeFocusOnTab: true
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            button.pressed()
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: area.pressed ? TarnTokens.fillStrong : area.containsMouse ? TarnTokens.fillHover : "transparent"
    }
    TarnIcon {
        objectName: "vm-play-button-icon"
        anchors.centerIn: parent
        code: button.playing ? TarnIcons.pause : TarnIcons.play
        size: 22
        color: TarnTokens.accent
    }
    TarnFocusRing { target: button; offset: 0; radius: width / 2 }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.pressed()
    }
    ToolTipText { text: button.label; shown: area.containsMouse && !area.pressed }
}
