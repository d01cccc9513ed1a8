import QtQuick
import Tarn.Design

// A horizontal bar filled to `value` (0..1): an input level, say. A screen reader reads it as a
// progress bar with its name.
Rectangle {
    id: bar
    property real value: 0
    readonly property real shown: Math.max(0, Math.min(1, bar.value))
    implicitWidth: 200
    implicitHeight: 6
    radius: height / 2
    color: TarnTokens.fill
    Accessible.role: Accessible.ProgressBar
    Rectangle {
        width: parent.width * bar.shown
        height: parent.height
        radius: parent.radius
        color: TarnTokens.accent
    }
}
