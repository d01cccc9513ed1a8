import QtQuick
import Tarn.Design

// A label above any input; the input carries the label as its accessible name.
Column {
    id: field
    property string label: ""
    default property alias content: holder.data
    width: 360
    spacing: 8
    TarnLabel { width: parent.width; text: field.label; textStyle: "labelSmall"; color: TarnTokens.textSecondary; Accessible.ignored: true }
    Item {
        id: holder
        width: parent.width
        height: childrenRect.height
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i) children[i].width = Qt.binding(() => holder.width)
        }
    }
}
