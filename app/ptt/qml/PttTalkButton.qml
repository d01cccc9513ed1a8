import QtQuick
import Tarn.Design

// The hold-to-talk button: pressed while the pointer is down (or Space is held on its screen).
// 200 px circle in a 248 px box; while talking a ring pulses behind it.
Item {
    id: button
    objectName: "ptt-talk"
    property bool talkEnabled: false
    property string talk: "idle"
    property bool someoneOnAir: false
    property string hint: ""
    signal pressedDown()
    signal releasedUp()
    width: 248
    height: 248
    Accessible.role: Accessible.Button
    Accessible.name: button.hint
    Accessible.onPressAction: { button.pressedDown(); button.releasedUp() }

    readonly property bool otherOnAir: button.talk === "idle" && button.someoneOnAir
    Rectangle {
        objectName: "ptt-talk-ring"
        visible: button.talk === "talking"
        anchors.centerIn: parent
        width: 208 + 40 * ring.t
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 6
        border.color: TarnTokens.accent
        opacity: (1 - ring.t) * 0.6 + 0.15
        QtObject { id: ring; property real t: 0 }
        SequentialAnimation {
            running: button.talk === "talking"
            loops: Animation.Infinite
            NumberAnimation { target: ring; property: "t"; from: 0; to: 1; duration: 1200 }
            onRunningChanged: if (!running) ring.t = 0
        }
    }
    Rectangle {
        id: circle
        anchors.centerIn: parent
        width: 200
        height: 200
        radius: 100
        color: button.otherOnAir ? (button.talkEnabled ? TarnTokens.danger : TarnTokens.fill)
               : !button.talkEnabled ? TarnTokens.fill
               : button.talk === "requesting" ? Qt.tint(TarnTokens.accent, Qt.rgba(0.5, 0.5, 0.5, 0.35)) : TarnTokens.accent
        border.width: button.otherOnAir ? 2 : 1
        border.color: button.otherOnAir ? TarnTokens.danger : TarnTokens.border
        Behavior on color { ColorAnimation { duration: 120 } }
        Column {
            anchors.centerIn: parent
            width: parent.width - 32
            spacing: 8
            TarnIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                code: button.otherOnAir ? TarnIcons.megaphone : button.talkEnabled ? TarnIcons.mic : TarnIcons.micOff
                size: 56
                color: button.talkEnabled ? TarnTokens.onAccent : TarnTokens.textDisabled
            }
            TarnLabel {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: button.hint
                wrapMode: Text.Wrap
                maximumLineCount: 2
                color: button.talkEnabled ? TarnTokens.onAccent : TarnTokens.textDisabled
            }
        }
        MouseArea {
            anchors.fill: parent
            enabled: button.talkEnabled
            onPressed: button.pressedDown()
            onReleased: button.releasedUp()
            onCanceled: button.releasedUp()
        }
    }
}
