pragma ComponentBehavior: Bound
import QtQuick

// Where the call audio plays: one row per output, the current one checked; Tab or the arrows
// walk the rows, Return, Space or a click chooses one. The call's audio sheet and the Sounds
// settings page both show it over their own rows (rowKey, label, detail, icon, selected).
Column {
    id: picker
    property var rows: null
    property string name: ""
    signal chosen(string rowKey)
    objectName: "audio-output-picker"
    width: parent ? parent.width : 320
    Accessible.role: Accessible.List
    Accessible.name: picker.name
    // The keyboard starts on the output in use.
    function focusSelected() {
        for (let i = 0; i < picker.children.length; ++i) {
            const row = picker.children[i] as CallSheetRow
            if (row && row.selected) { row.forceActiveFocus(Qt.TabFocusReason); return }
        }
        for (let j = 0; j < picker.children.length; ++j) {
            const first = picker.children[j] as CallSheetRow
            if (first) { first.forceActiveFocus(Qt.TabFocusReason); return }
        }
    }
    Repeater {
        model: picker.rows
        CallSheetRow {
            required rowKey
            required label
            required detail
            required icon
            required selected
            check: true
            Accessible.name: detail !== "" ? label + ", " + detail : label
            onChosen: picker.chosen(rowKey)
        }
    }
}
