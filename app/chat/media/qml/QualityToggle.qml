import QtQuick
import Tarn.Design

// The "HD" chip that keeps a picture at its own quality: filled with the accent while on.
// Enter or Space turns it over.
Item {
    id: toggle
    property bool selected: false
    property string label: ""
    signal tapped()
    implicitWidth: chip.width + 16
    implicitHeight: chip.height + 16
    activeFocusOnTab: true
    Accessible.role: Accessible.CheckBox
    Accessible.name: toggle.label
    Accessible.checkable: true
    Accessible.checked: toggle.selected
    Accessible.onPressAction: toggle.tapped()
    Accessible.onToggleAction: toggle.tapped()
    Keys.onPressed: (event) => { if (TarnFocus.activates(event.key)) { event.accepted = true; toggle.tapped() } }
    Rectangle {
        id: chip
        x: 8; y: 8
        width: hd.implicitWidth + 24
        height: hd.implicitHeight + 12
        radius: 14
        color: toggle.selected ? TarnTokens.accent : TarnTokens.fill
        Behavior on color { enabled: !TarnTheme.reduceMotion; ColorAnimation { duration: 150 } }
        TarnLabel {
            id: hd
            anchors.centerIn: parent
            textStyle: "label"
            font.weight: Font.Bold
            color: toggle.selected ? TarnTokens.onAccent : TarnTokens.textPrimary
            text: "HD"
            Accessible.ignored: true
        }
        TarnFocusRing { radius: 14; target: toggle; offset: 2 }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: toggle.tapped()
    }
    ToolTipText { text: toggle.label; shown: area.containsMouse && !area.pressed }
}
