import QtQuick
import Tarn.Design

// A counter or label pill. Set `count` (a number) or `label`; a count below 1 shows nothing.
Item {
    id: badge
    property var count
    property string label: ""
    property string tone: "neutral"
    readonly property badgeLook look: TarnRules.badge(TarnTheme.state, count, label, tone)
    readonly property string text: look.text
    visible: look.shown
    width: look.shown ? Math.max(look.minSize, text_.implicitWidth + 12) : 0
    height: look.shown ? look.minSize : 0
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: badge.look.background
        TarnLabel {
            id: text_
            anchors.centerIn: parent
            text: badge.look.text
            textStyle: badge.look.style
            lineHeightFactor: 1.0
            color: badge.look.foreground
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
