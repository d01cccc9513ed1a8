import QtQuick
import Tarn.Design

// A check row; a tap anywhere reports the negated value.
Item {
    id: tile
    property string title: ""
    property string subtitle: ""
    property bool selected: false
    readonly property checkBoxLook look: TarnRules.checkBox(TarnTheme.state, selected)
    signal changed(bool value)
    implicitWidth: 320
    implicitHeight: Math.max(48, texts.implicitHeight + 16)
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.CheckBox
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: tile.changed(!tile.selected)
    Accessible.onToggleAction: tile.changed(!tile.selected)
    activeFocusOnTab: enabled
    // Up and Down move to the neighbouring row of the same list.
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            tile.changed(!tile.selected)
        } else if (e.key === Qt.Key_Up || e.key === Qt.Key_Down) {
            e.accepted = TarnFocus.step(tile, tile.parent, e.key === Qt.Key_Down)
        }
    }
    TarnFocusRing { offset: -2; radius: 8 }

    Rectangle {
        objectName: "tarn-check-box"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 22; height: 22; radius: 6
        color: tile.look.fill
        border.width: 1.5
        border.color: tile.look.border
        Accessible.ignored: true
        TarnIcon { visible: tile.look.showCheck; anchors.centerIn: parent; code: TarnIcons.check; size: 16; color: tile.look.check }
    }
    Column {
        id: texts
        x: 16 + 22 + 12
        width: tile.width - x - 16
        anchors.verticalCenter: parent.verticalCenter
        TarnLabel { width: parent.width; text: tile.title; textStyle: "bodyLarge"; color: TarnTokens.textPrimary }
        TarnLabel { width: parent.width; visible: tile.subtitle !== ""; text: tile.subtitle; textStyle: "caption"; color: TarnTokens.textSecondary }
    }
    MouseArea { anchors.fill: parent; onClicked: tile.changed(!tile.selected) }
}
