import QtQuick
import Tarn.Design

// A number tile of wallboards: label over a large tabular value, coloured by a status tone.
Rectangle {
    id: tile
    property string label: ""
    property string value: ""
    property string tone: ""
    width: 200
    implicitHeight: col.implicitHeight + 32
    height: implicitHeight
    radius: 16
    color: TarnTokens.surface
    border.width: 0.5
    border.color: TarnTokens.border
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ", " + value
    Column {
        id: col
        x: 16; y: 16
        width: tile.width - 32
        spacing: 4
        TarnLabel { width: parent.width; text: tile.label; textStyle: "labelSmall"; color: TarnTokens.textSecondary }
        TarnLabel {
            width: parent.width
            text: tile.value
            textStyle: "numericSmall"
            fontSize: 28
            weightOverride: 600
            color: tile.tone !== "" ? TarnTokens.statusForeground(tile.tone) : TarnTokens.textPrimary
        }
    }
}
