import QtQuick
import Tarn.Design

// The heading above a group of rows, with an optional trailing text sharing the row 3 : 2.
Item {
    id: heading
    property string text: ""
    property string trailingText: ""
    width: 360
    implicitHeight: Math.max(main.implicitHeight, trail.implicitHeight) + 28
    height: implicitHeight
    Accessible.role: Accessible.Heading
    Accessible.name: text
    TarnLabel {
        id: main
        x: 16
        y: heading.height - 8 - height
        width: heading.trailingText !== "" ? (heading.width - 32 - 8) * 3 / 5 : heading.width - 32
        text: heading.text
        textStyle: "labelSmall"
        color: TarnTokens.textSecondary
    }
    TarnLabel {
        id: trail
        visible: heading.trailingText !== ""
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: heading.height - 8 - height
        width: Math.min(implicitWidth, (heading.width - 32 - 8) * 2 / 5)
        text: heading.trailingText
        textStyle: "badgeNumber"
        color: TarnTokens.textSecondary
        horizontalAlignment: Text.AlignRight
    }
}
