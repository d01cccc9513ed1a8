import QtQuick
import Tarn.Design

// The round send (or save) button of a conversation's composer. `active` says a press does
// something now; a busy send stays highlighted and shows a spinner but takes no press.
Item {
    id: button
    property int icon: TarnIcons.send
    property string label: ""
    property bool busy: false
    property bool active: false
    readonly property bool highlighted: active || busy
    signal pressed()
    signal longPressed()

    width: 48
    height: 48
    // Keeps its place in the Tab order while it holds the keyboard.
    activeFocusOnTab: active || activeFocus
    Accessible.role: Accessible.Button
    Accessible.name: button.label
    Accessible.onPressAction: if (button.active) button.pressed()
    Keys.onPressed: (e) => {
        if (!TarnFocus.activates(e.key)) return
        e.accepted = true
        if (button.active) button.pressed()
    }

    Rectangle {
        objectName: "convo-send-circle"
        anchors.fill: parent
        radius: width / 2
        color: button.highlighted ? TarnTokens.accent : TarnTokens.fill
        Behavior on color { ColorAnimation { duration: TarnTheme.reduceMotion ? 0 : 200 } }
        TarnFocusRing { target: button; offset: 2; radius: width / 2 }
        TarnSpinner { objectName: "convo-send-busy"; visible: button.busy; anchors.centerIn: parent; size: 18; colour: TarnTokens.onAccent }
        TarnIcon {
            visible: !button.busy
            anchors.centerIn: parent
            code: button.icon
            size: 20
            color: button.highlighted ? TarnTokens.onAccent : TarnTokens.textTertiary
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: if (button.active) button.pressed()
        onPressAndHold: if (button.active) button.longPressed()
    }
    ToolTipText { text: button.label; shown: area.containsMouse && !area.pressed && button.label !== "" }
}
