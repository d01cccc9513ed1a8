import QtQuick
import Tarn.Design

// One circular call control with its caption: the "on" look, a busy ring while a change runs,
// and a reason (tooltip, and a toast on tap) instead of an action when it cannot be used.
Item {
    id: control
    property string key: ""
    property int icon: 0
    property string label: ""
    property bool selected: false
    property bool busy: false
    property bool usable: true
    property string reason: ""
    property string kind: "control"
    signal pressed()
    signal reasonShown(string reason)
    objectName: key
    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight
    activeFocusOnTab: button.enabled
    Accessible.role: Accessible.Button
    Accessible.name: control.reason !== "" ? control.label + ". " + control.reason : control.label
    Accessible.checkable: true
    Accessible.checked: control.selected
    Accessible.onPressAction: button.clicked()
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key) && button.enabled) {
            e.accepted = true
            control.pressed()
        }
    }

    CallActionButton {
        id: button
        anchors.horizontalCenter: parent.horizontalCenter
        icon: control.icon
        label: control.label
        kind: control.kind
        active: control.selected
        size: 72
        enabled: control.usable && control.reason === ""
        activeFocusOnTab: false
        // The control above is the one button a screen reader reads.
        Accessible.ignored: true
        onClicked: control.pressed()
    }
    TarnFocusRing { target: control; offset: 3; radius: 36 }
    TarnSpinner {
        objectName: control.key + "-busy"
        visible: control.busy
        size: 72
        strokeWidth: 2.5
        anchors.horizontalCenter: parent.horizontalCenter
    }
    MouseArea {
        id: reasonArea
        visible: control.reason !== ""
        anchors.fill: parent
        hoverEnabled: true
        onClicked: control.reasonShown(control.reason)
        ToolTipText { shown: reasonArea.containsMouse; text: control.reason }
    }
}
