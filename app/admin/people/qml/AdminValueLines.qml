pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Shell

// Label and value lines: the label in a fixed column in the muted colour, the value as
// selectable plain text. A line is {labelKey, value, valueIsKey} or a cause's {labelKey, key,
// args} / {labelKey, text}; keys are insight texts.
Column {
    id: lines
    property var lines: []
    property string keyPrefix: ""
    readonly property int rev: Shell.textRevision
    function it(key) { return Shell.text("app.admin_insight." + key, lines.rev) }
    spacing: 6
    Repeater {
        model: lines.lines
        delegate: Row {
            id: line
            required property var modelData
            width: lines.width
            spacing: 12
            readonly property string label: lines.it(line.modelData.labelKey)
            readonly property string value: line.modelData.valueIsKey ? lines.it(line.modelData.value)
                                            : line.modelData.key !== undefined ? Shell.text(line.modelData.key, lines.rev, line.modelData.args)
                                            : line.modelData.text !== undefined ? line.modelData.text : line.modelData.value
            TarnLabel { width: 140; color: TarnTokens.textSecondary; wrapMode: Text.Wrap; text: line.label }
            TextEdit {
                objectName: lines.keyPrefix + line.modelData.labelKey
                width: line.width - 152
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                color: TarnTokens.textPrimary
                font.pixelSize: 15
                text: line.value
                Accessible.name: line.label + ": " + line.value
            }
        }
    }
}
