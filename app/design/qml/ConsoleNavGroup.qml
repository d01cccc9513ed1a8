import QtQuick
import Tarn.Design

// The heading of one group of a console's navigation.
Item {
    id: heading
    property string title: ""
    property string iconName: ""
    implicitHeight: 36
    Accessible.role: Accessible.Heading
    Accessible.name: title
    Row {
        x: 16; anchors.bottom: parent.bottom; anchors.bottomMargin: 6
        spacing: 8
        TarnIcon { code: TarnIcons[heading.iconName] || TarnIcons.information; size: 16; anchors.verticalCenter: parent.verticalCenter }
        TarnLabel { text: heading.title; textStyle: "caption"; color: TarnTokens.textSecondary; anchors.verticalCenter: parent.verticalCenter }
    }
}
