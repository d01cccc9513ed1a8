import QtQuick
import Tarn.Design

// A bot's round mark: the first character of its name, or a person icon for a bot without one.
Rectangle {
    id: avatar
    property string initial: ""
    width: 28; height: 28; radius: 14
    color: TarnTokens.fillStrong
    Accessible.ignored: true
    TarnLabel {
        visible: avatar.initial !== ""
        anchors.centerIn: parent
        textStyle: "label"
        text: avatar.initial
    }
    TarnIcon { visible: avatar.initial === ""; anchors.centerIn: parent; code: TarnIcons.person; size: 16.8 }
}
