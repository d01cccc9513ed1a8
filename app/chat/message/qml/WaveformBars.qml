pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The bars of a voice note's waveform (0..255 each), in the accent colour while it plays; with
// `played` (0…1) set, only the bars played so far.
Row {
    id: bars
    property var levels: []
    property bool playing: false
    property real played: -1
    spacing: 2
    Repeater {
        model: bars.levels
        delegate: Rectangle {
            required property int modelData
            required property int index
            anchors.verticalCenter: parent.verticalCenter
            width: 3; radius: 1.5
            height: 4 + modelData / 255 * 20
            color: (bars.played >= 0 ? (index + 0.5) / bars.levels.length <= bars.played : bars.playing)
                   ? TarnTokens.accent : TarnTokens.textTertiary
        }
    }
}
