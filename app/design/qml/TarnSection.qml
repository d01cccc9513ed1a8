pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// Rows grouped in a rounded card with inset dividers, an optional header and footer.
Column {
    id: section
    property string header: ""
    property string footer: ""
    property real dividerIndent: 16
    default property alias rows: stack.children
    width: 360
    TarnLabel {
        visible: section.header !== ""
        x: 16; width: section.width - 32
        text: section.header
        textStyle: "labelSmall"
        color: TarnTokens.textSecondary
        bottomPadding: 8
        height: implicitHeight
    }
    Rectangle {
        objectName: "tarn-section-card"
        width: section.width
        height: stack.implicitHeight
        radius: 16
        color: TarnTokens.surface
        border.width: 0.5
        border.color: TarnTokens.border
        clip: true
        Column {
            id: stack
            width: parent.width
            onChildrenChanged: section.layoutRows()
        }
        Repeater {
            model: Math.max(0, section.rows.length - 1)
            Rectangle {
                required property int index
                objectName: "tarn-section-divider"
                x: section.dividerIndent
                width: section.width - section.dividerIndent
                height: 0.5
                color: TarnTokens.border
                y: {
                    let h = 0
                    for (let i = 0; i <= index; ++i) h += section.rows[i].height
                    return h
                }
            }
        }
    }
    TarnLabel {
        visible: section.footer !== ""
        x: 16; width: section.width - 32
        text: section.footer
        textStyle: "caption"
        color: TarnTokens.textTertiary
        topPadding: 8
        height: implicitHeight
        maximumLineCount: 6
    }
    function layoutRows() {
        for (let i = 0; i < rows.length; ++i) rows[i].width = Qt.binding(() => section.width)
    }
}
