import QtQuick
import Tarn.Design

// The microphone's input level: a rounded track with a fill from the left, in the warning
// colour above 0.9. `level` is already clamped, `high` and `valueText` come with it from the
// state that feeds the meter; a screen reader reads the label and the percentage.
Rectangle {
    id: meter
    property real level: 0
    property bool high: false
    property string valueText: ""
    property string label: ""
    objectName: "mic-meter"
    implicitWidth: 200
    implicitHeight: 10
    radius: 999
    color: TarnTokens.fill
    Accessible.role: Accessible.ProgressBar
    Accessible.name: meter.label
    Accessible.description: meter.valueText
    Rectangle {
        objectName: "mic-meter-fill"
        width: meter.width * meter.level
        height: meter.height
        radius: 999
        color: meter.high ? TarnTokens.warning : TarnTokens.accent
    }
}
