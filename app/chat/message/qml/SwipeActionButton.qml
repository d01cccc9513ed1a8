import QtQuick
import Tarn.Design

// One action behind a swiped row: 76 px wide, as tall as the row, in the accent (or danger)
// colour with its icon and label. A Tab stop and a button of its own; Space or Return, a tap
// or assistive technology run it.
Rectangle {
    id: button
    property int icon: 0
    property string label: ""
    property bool destructive: false
    signal triggered()
    width: 76
    color: button.destructive ? TarnTokens.danger : TarnTokens.accent
    Behavior on color { ColorAnimation { duration: 200 } }
    Accessible.role: Accessible.Button
    Accessible.name: button.label
    Accessible.onPressAction: button.triggered()
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            button.triggered()
        }
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 8
        spacing: 2
        TarnIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            code: button.icon
            size: 20
            color: TarnTokens.onAccent
        }
        TarnLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textStyle: "label"
            color: TarnTokens.onAccent
            text: button.label
        }
    }
    TapHandler { onTapped: button.triggered() }
    TarnFocusRing { offset: -2; radius: 8 }
    HoverHandler { id: hover }
    ToolTipText { text: button.label; shown: hover.hovered && button.label !== "" }
}
