import QtQuick
import Tarn.Design

// An avatar whose ring pulses while a call rings.
Item {
    id: ringing
    property string name: ""
    property color colour: TarnTokens.accent
    property bool active: false
    // The avatar inside the ring (52 unless a screen shows it larger) and its picture.
    property real size: 52
    property url image: ""
    readonly property bool hasImage: avatar.hasImage
    property real pulse
    width: ringing.size + 6
    height: ringing.size + 6
    SequentialAnimation on pulse {
        running: ringing.active && !TarnTheme.reduceMotion
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1400 }
        NumberAnimation { from: 1; to: 0; duration: 1400 }
    }
    Rectangle {
        objectName: "ringing-avatar-ring"
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 2.5
        border.color: TarnTokens.alpha(ringing.colour, TarnRules.ringingAlpha(ringing.active, ringing.pulse))
    }
    TarnAvatar { id: avatar; x: 3; y: 3; name: ringing.name; size: ringing.size; image: ringing.image }
}
