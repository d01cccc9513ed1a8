import QtQuick
import Tarn.Design

// The filter chip. `enabled: false` stands for "no tap action".
Item {
    id: chip
    property string label: ""
    property bool selected: false
    property int icon: 0
    property bool dense: false
    readonly property chipLook look: TarnRules.chip(TarnTheme.state, enabled, selected, dense, icon !== 0)
    signal tapped()
    implicitWidth: row.implicitWidth + 2 * look.hInset
    implicitHeight: Math.max(look.minHeight, row.implicitHeight + 2 * look.vInset)
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: if (enabled) chip.tapped()
    activeFocusOnTab: enabled
    // Left and Right move along the row of chips.
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            chip.tapped()
        } else if (e.key === Qt.Key_Left || e.key === Qt.Key_Right) {
            e.accepted = TarnFocus.step(chip, chip.parent, e.key === Qt.Key_Right)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.look.background
        border.width: 1
        border.color: chip.look.border
        Behavior on color { ColorAnimation { duration: TarnTheme.reduceMotion ? 0 : 200 } }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        TarnIcon {
            objectName: "tarn-chip-check"
            visible: chip.look.showCheck
            code: TarnIcons.check
            size: 16
            color: chip.look.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        TarnIcon {
            visible: chip.icon !== 0 && !chip.look.showCheck
            code: chip.icon
            size: 16
            color: chip.look.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        TarnLabel {
            text: chip.label
            textStyle: "labelSmall"
            color: chip.look.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    TarnFocusRing { radius: height / 2 }
    MouseArea { anchors.fill: parent; enabled: chip.enabled; onClicked: chip.tapped() }
}
