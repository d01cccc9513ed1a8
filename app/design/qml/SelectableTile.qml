import QtQuick
import Tarn

// A check row; a tap anywhere reports the negated value.
Item {
    id: tile
    property string title: ""
    property string subtitle: ""
    property bool selected: false
    readonly property var look: TarnTheme.revision >= 0 ? TarnRules.checkBox(selected) : undefined
    signal changed(bool value)
    implicitWidth: 320
    implicitHeight: Math.max(48, texts.implicitHeight + 16)
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.CheckBox
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: selected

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
