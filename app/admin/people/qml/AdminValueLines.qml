pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// Label and value lines, one ValueRow each. A line is {labelKey, value, valueIsKey} or a
// cause's {labelKey, key, args} / {labelKey, text}; keys are insight texts.
Column {
    id: lines
    property var lines: []
    property string keyPrefix: ""
    readonly property int rev: ShellServices.textRevision
    function it(key) { return ShellServices.text("app.admin_insight." + key, lines.rev) }
    spacing: 2
    Repeater {
        model: lines.lines
        delegate: ValueRow {
            id: line
            required property var modelData
            width: lines.width
            key: lines.keyPrefix + line.modelData.labelKey
            label: lines.it(line.modelData.labelKey)
            value: line.modelData.valueIsKey ? lines.it(line.modelData.value)
                   : line.modelData.key !== undefined ? ShellServices.text(line.modelData.key, lines.rev, line.modelData.args)
                   : line.modelData.text !== undefined ? line.modelData.text : line.modelData.value
        }
    }
}
