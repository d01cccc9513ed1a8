pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// The bars of a voice note's waveform or of a recording's levels (0..255 each), drawn by the
// design system's painter: `fitted`, resampled to the width given (a bar per 5 px, 12 to 48),
// else one bar per level; the bars up to `played` (0…1) in the played colour.
WaveformPainter {
    id: bars
    property var levels: []
    property bool fitted: true
    property real played: 0
    samples: bars.fitted ? ChatBubbles.voiceBars(bars.levels, bars.width) : bars.levels
    progress: Math.max(0, bars.played)
    upcomingColour: Qt.alpha(TarnTokens.textSecondary, 0.55)
    playedColour: TarnTokens.accent
}
