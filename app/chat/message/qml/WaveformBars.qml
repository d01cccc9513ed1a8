pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// The bars of a voice note's waveform (0..255 each), fitted to the width given (a bar per 5 px,
// 12 to 48) and drawn by the design system's painter; the bars up to `played` (0…1) in the
// played colour.
WaveformPainter {
    id: bars
    property var levels: []
    property real played: 0
    samples: ChatBubbles.voiceBars(bars.levels, bars.width)
    progress: Math.max(0, bars.played)
    upcomingColour: Qt.alpha(TarnTokens.textSecondary, 0.55)
    playedColour: TarnTokens.accent
}
