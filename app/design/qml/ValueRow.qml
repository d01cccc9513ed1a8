import QtQuick
import Tarn.Design

// One label and value line of a console page: the label in the emphasised style takes the free
// width, the value sits at the end and shrinks and wraps rather than pushing the label out; the
// value is selectable plain text (a server's text is never read as markup).
Item {
    id: row
    property string label: ""
    property string value: ""
    property string key: ""
    // The label keeps at least its one-line width, up to a third of the row.
    readonly property real valueRoom: Math.max(0, row.width - 12 - Math.min(Math.ceil(labelProbe.advanceWidth) + 1, row.width / 3))
    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight) + 4

    TarnLabel {
        id: labelText
        width: row.width - 12 - valueText.width
        textStyle: "label"
        wrapMode: Text.Wrap
        text: row.label
        Accessible.ignored: true
    }
    TextEdit {
        id: valueText
        objectName: row.key
        x: row.width - width
        width: Math.min(Math.ceil(implicitWidthProbe.advanceWidth) + 1, row.valueRoom)
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        horizontalAlignment: TextEdit.AlignRight
        color: TarnTokens.textPrimary
        font.pixelSize: 15
        text: row.value
        activeFocusOnTab: false
        Accessible.role: Accessible.StaticText
        Accessible.name: row.label + ": " + row.value
    }
    TextMetrics {
        id: labelProbe
        font: labelText.font
        text: row.label
    }
    // The value's width on one line, without the wrap.
    TextMetrics {
        id: implicitWidthProbe
        font: valueText.font
        text: row.value
    }
}
