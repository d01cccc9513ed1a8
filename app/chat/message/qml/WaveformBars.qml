pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The bars of a voice note's waveform (0..255 each), in the accent colour while it plays.
Row {
    id: bars
    property list<int> levels
    property bool playing: false
    spacing: 2
    Repeater {
        model: bars.levels
        delegate: Rectangle {
            required property int modelData
            anchors.verticalCenter: parent.verticalCenter
            width: 3; radius: 1.5
            height: 4 + modelData / 255 * 20
            color: bars.playing ? TarnTokens.accent : TarnTokens.textTertiary
        }
    }
}
