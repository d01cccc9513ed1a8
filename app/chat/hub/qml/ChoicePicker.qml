pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// A titled list of exclusive choices: each row an icon, a title, a hint and a check mark when
// chosen. A tap, Space or Return chooses the row (when `interactive`); Up and Down move between
// the rows. Rows are keyed `keyPrefix` + the choice's value.
Column {
    id: picker
    property string title: ""
    // [{value, title, hint, icon}]
    property var options: []
    property string selected: ""
    property string keyPrefix: ""
    property bool interactive: true
    signal chosen(string value)
    topPadding: 8
    spacing: 4
    TarnLabel {
        width: picker.width
        textStyle: "headline"
        text: picker.title
        Accessible.role: Accessible.Heading
    }
    Repeater {
        id: rows
        model: picker.options
        delegate: Item {
            id: row
            required property var modelData
            required property int index
            readonly property bool chosenNow: picker.selected === row.modelData.value
            objectName: picker.keyPrefix + row.modelData.value
            width: picker.width
            height: Math.max(48, texts.implicitHeight + 16)
            activeFocusOnTab: picker.interactive && picker.enabled
            Accessible.role: Accessible.RadioButton
            Accessible.name: row.modelData.title
            Accessible.description: row.modelData.hint
            Accessible.checkable: true
            Accessible.checked: row.chosenNow
            Accessible.onPressAction: row.choose()
            function choose() { if (picker.interactive && picker.enabled) picker.chosen(row.modelData.value) }
            Keys.onPressed: (event) => {
                if (TarnFocus.activates(event.key)) row.choose()
                else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                    const next = rows.itemAt(row.index + (event.key === Qt.Key_Down ? 1 : -1))
                    if (!next) return
                    next.forceActiveFocus(Qt.TabFocusReason)
                } else return
                event.accepted = true
            }
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: row.chosenNow ? Qt.rgba(TarnTokens.accent.r, TarnTokens.accent.g, TarnTokens.accent.b, 0.14) : "transparent"
            }
            TarnIcon {
                id: icon
                x: 8; anchors.verticalCenter: parent.verticalCenter
                code: row.modelData.icon; size: 20
                color: row.chosenNow ? TarnTokens.accent : TarnTokens.textSecondary
            }
            Column {
                id: texts
                anchors { left: icon.right; leftMargin: 12; right: mark.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                TarnLabel { width: parent.width; textStyle: "body"; text: row.modelData.title }
                TarnLabel { width: parent.width; textStyle: "caption"; wrapMode: Text.WordWrap; color: TarnTokens.textSecondary; text: row.modelData.hint }
            }
            TarnIcon {
                id: mark
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                visible: row.chosenNow
                code: TarnIcons.check; size: 18; color: TarnTokens.accent
            }
            TapHandler { enabled: picker.interactive && picker.enabled; onTapped: row.choose() }
            TarnFocusRing { radius: 8 }
        }
    }
}
