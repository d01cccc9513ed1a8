import QtQuick
import Tarn.Design

// A small rounded chip of an icon and a text; a strong chip is in the danger colours.
Rectangle {
    id: chip
    property string text: ""
    property int icon: TarnIcons.information
    property bool strong: false
    implicitWidth: chipRow.implicitWidth + 12
    implicitHeight: chipRow.implicitHeight + 2
    radius: 8
    color: chip.strong ? TarnTokens.dangerSubtle : TarnTokens.fill
    Accessible.role: Accessible.StaticText
    Accessible.name: chip.text
    Row {
        id: chipRow
        x: 6; y: 1
        spacing: 3
        TarnIcon {
            anchors.verticalCenter: parent.verticalCenter
            code: chip.icon
            size: 12
            color: chip.strong ? TarnTokens.dangerText : TarnTokens.textSecondary
        }
        TarnLabel {
            anchors.verticalCenter: parent.verticalCenter
            textStyle: "label"
            color: chip.strong ? TarnTokens.dangerText : TarnTokens.textSecondary
            text: chip.text
        }
    }
}
