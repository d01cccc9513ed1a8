import QtQuick
import Tarn.Design

// The plain rounded card: surface, 0.5 border, radius 16, inner margins (16 by default).
Rectangle {
    id: card
    property real padding: 16
    default property alias content: holder.data
    width: 360
    implicitHeight: holder.childrenRect.height + 2 * padding
    height: implicitHeight
    radius: 16
    color: TarnTokens.surface
    border.width: 0.5
    border.color: TarnTokens.border
    Item {
        id: holder
        x: card.padding; y: card.padding
        width: card.width - 2 * card.padding
        height: childrenRect.height
    }
}
