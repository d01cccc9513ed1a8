import QtQuick
import Tarn.Design

// A titled group of fields: title, 12, fields 16 apart, footer 8 below, then 24 of space.
Column {
    id: section
    property string title: ""
    property string footer: ""
    default property alias fields: stack.children
    width: 360
    TarnLabel {
        visible: section.title !== ""
        width: parent.width
        text: section.title
        textStyle: "headline"
        Accessible.role: Accessible.Heading
        bottomPadding: 12
        height: implicitHeight
    }
    Column {
        id: stack
        width: parent.width
        spacing: 16
        // Fields are stretched to the section's width.
        onChildrenChanged: { for (let i = 0; i < children.length; ++i) children[i].width = Qt.binding(() => stack.width) }
    }
    TarnLabel {
        visible: section.footer !== ""
        width: parent.width
        text: section.footer
        textStyle: "caption"
        color: TarnTokens.textSecondary
        topPadding: 8
        height: implicitHeight
        maximumLineCount: 6
    }
    Item { width: 1; height: 24 }
}
