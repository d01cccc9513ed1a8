import QtQuick
import Tarn.Design

// One file of a card: its name as a link and its size.
Item {
    id: tile
    property string label: ""
    property string size: ""
    signal tapped()
    implicitHeight: 28
    Accessible.role: Accessible.Link
    Accessible.name: tile.label
    Accessible.onPressAction: tile.tapped()
    Row {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 6
        TarnIcon { anchors.verticalCenter: parent.verticalCenter; code: TarnIcons.inbox; size: 16 }
        TarnLabel {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - 22 - sizeLabel.implicitWidth - 12)
            font.underline: true
            color: TarnTokens.accentText
            text: tile.label
        }
        TarnLabel { id: sizeLabel; anchors.verticalCenter: parent.verticalCenter; textStyle: "caption"; color: TarnTokens.textSecondary; text: tile.size }
    }
    TapHandler { onTapped: tile.tapped() }
}
