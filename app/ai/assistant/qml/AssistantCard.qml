import QtQuick
import Tarn.Design

// The one surface of the assistant's cards: the raised fill, a border in `tint` (transparent:
// the theme's border colour), a soft shadow. A change of the border's colour eases over
// `duration` ms along the cubic (0.2, 0) (0.2, 1); zero shows the new colour at once.
Rectangle {
    id: card
    property color tint: "transparent"
    property int duration: 0
    property real padding: 16
    default property alias content: holder.data
    readonly property bool tinted: tint.a > 0
    readonly property color edge: tinted ? tint : TarnTokens.border
    width: 360
    implicitHeight: holder.childrenRect.height + 2 * padding
    height: implicitHeight
    radius: 16
    color: TarnTokens.surfaceElevated
    border.width: card.tinted ? 1.5 : 0.5
    border.color: card.edge
    Behavior on border.color {
        enabled: card.duration > 0
        ColorAnimation { duration: card.duration; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0.0, 0.2, 1.0, 1.0, 1.0] }
    }
    TarnShadow { anchors.fill: parent; anchors.margins: -48; z: -1; radius: card.radius; shadows: [{ "colour": Qt.rgba(0, 0, 0, 0.08), "x": 0, "y": 4, "blur": 16 }] }
    Item {
        id: holder
        x: card.padding; y: card.padding
        width: card.width - 2 * card.padding
        height: childrenRect.height
    }
}
