import QtQuick
import Tarn.Design

// A titled card of account rows: the rows are the card's children, stacked with dividers.
Column {
    id: card
    property string title: ""
    default property alias rows: box.data
    spacing: 8
    TarnLabel {
        visible: card.title !== ""
        x: 16
        text: card.title
        textStyle: "labelSmall"
        color: TarnTokens.textSecondary
    }
    Rectangle {
        width: card.width
        height: box.implicitHeight
        radius: 12
        color: TarnTokens.surface
        border.width: 0.5
        border.color: TarnTokens.border
        Column { id: box; width: parent.width }
    }
}
