import QtQuick
import Tarn.Design

// One row of an in-call sheet's list: icon, title and subtitle, the check mark or "on" badge of
// a selected entry; the whole row is one press target carrying the entry's key.
Item {
    id: row
    property string rowKey: ""
    property int icon: 0
    property string label: ""
    property string detail: ""
    property bool selected: false
    property bool usable: true
    property string badge: ""
    property bool check: false
    signal chosen()
    objectName: rowKey
    width: parent ? parent.width : 320
    height: Math.max(56, texts.implicitHeight + 16)
    enabled: usable
    activeFocusOnTab: usable
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: selected
    Accessible.checked: selected
    Accessible.onPressAction: row.chosen()
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            row.chosen()
        } else if (e.key === Qt.Key_Down || e.key === Qt.Key_Up) {
            e.accepted = TarnFocus.step(row, row.parent, e.key === Qt.Key_Down)
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: area.containsMouse ? TarnTokens.fillHover : "transparent"
    }
    TarnIcon {
        id: glyph
        visible: row.icon !== 0
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        code: row.icon
        size: 22
        color: row.selected ? TarnTokens.accent : TarnTokens.textSecondary
    }
    Column {
        id: texts
        anchors.left: row.icon !== 0 ? glyph.right : parent.left
        anchors.leftMargin: 12
        anchors.right: trailing.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        TarnLabel {
            width: parent.width
            text: row.label
            textFormat: Text.PlainText
            color: row.usable ? TarnTokens.textPrimary : TarnTokens.textDisabled
            maximumLineCount: 2
        }
        TarnLabel {
            width: parent.width
            visible: row.detail !== ""
            text: row.detail
            textFormat: Text.PlainText
            textStyle: "caption"
            color: TarnTokens.textSecondary
        }
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        TarnBadge { visible: row.selected && row.badge !== ""; label: row.badge; tone: "accent" }
        TarnIcon { visible: row.selected && row.check; code: 0xE06C; color: TarnTokens.accent }
    }
    TarnFocusRing { target: row; radius: 12 }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; onClicked: row.chosen() }
}
