import QtQuick
import Tarn.Design

// A colleague's avatar with the status emoji over its top-right corner, while the status has
// both an emoji and a note; the note shows as the badge's tooltip.
Item {
    id: wrap
    required property string userId
    property string emoji: ""
    property string note: ""
    default property alias avatar: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    width: implicitWidth
    height: implicitHeight

    Item { id: holder; anchors.fill: parent }
    Rectangle {
        objectName: "team-status-emoji-" + wrap.userId
        visible: wrap.emoji !== ""
        width: 20
        height: 20
        radius: 10
        x: wrap.width - width + 4
        y: -4
        color: TarnTokens.surface
        border.width: 1
        border.color: TarnTokens.border
        Accessible.ignored: true
        Text {
            anchors.centerIn: parent
            text: wrap.emoji
            textFormat: Text.PlainText
            font.pixelSize: 12
            lineHeight: 1
            Accessible.ignored: true
        }
        HoverHandler { id: hover }
        ToolTipText { text: wrap.note; shown: hover.hovered && wrap.note !== "" }
    }
}
