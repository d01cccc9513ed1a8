import QtQuick
import Tarn.Design

// A pill-shaped toggle; a tap reports the opposite of `selected`.
Rectangle {
    id: chip
    property string label: ""
    property bool selected: false
    property int icon: 0
    signal changed(bool value)
    readonly property color foreground: selected ? TarnTokens.accentText : TarnTokens.textPrimary
    implicitWidth: row.implicitWidth + 24
    implicitHeight: 36
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: selected ? TarnTokens.accentSubtle : TarnTokens.surface
    border.width: 1
    border.color: selected ? TarnTokens.accentText : TarnTokens.border
    Behavior on color { ColorAnimation { duration: TarnTheme.reduceMotion ? 0 : 200 } }
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: chip.changed(!chip.selected)
    Accessible.onToggleAction: chip.changed(!chip.selected)
    activeFocusOnTab: enabled
    // Left and Right move along the bar of chips.
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            chip.changed(!chip.selected)
        } else if (e.key === Qt.Key_Left || e.key === Qt.Key_Right) {
            e.accepted = TarnFocus.step(chip, chip.parent, e.key === Qt.Key_Right)
        }
    }
    TarnFocusRing { radius: height / 2 }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        TarnIcon { visible: chip.icon !== 0; code: chip.icon; size: 16; color: chip.foreground; anchors.verticalCenter: parent.verticalCenter }
        TarnLabel { text: chip.label; textStyle: "labelSmall"; color: chip.foreground; anchors.verticalCenter: parent.verticalCenter }
    }
    MouseArea { anchors.fill: parent; onClicked: chip.changed(!chip.selected) }
}
