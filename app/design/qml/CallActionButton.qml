import QtQuick
import Tarn.Design

// The large circular call button. `enabled: false` stands for "no action".
Item {
    id: button
    property int icon: TarnIcons.phone
    property string label: ""
    property string kind: "control"
    property bool active: false
    property real size: -1
    property bool compact: false
    readonly property bool pressed: area.pressed && enabled
    readonly property callActionLook look: TarnRules.callAction(TarnTheme.state, kind, enabled, active, size)
    signal clicked()
    // The haptic of the kind: "selection" (control), "key" (answer), "heavy" (hang-up).
    readonly property string haptic: kind === "control" ? "selection" : (kind === "answer" ? "key" : "heavy")

    implicitWidth: compact ? look.diameter : Math.max(look.diameter, caption.width)
    implicitHeight: look.diameter + (compact ? 0 : 8 + caption.height)
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: kind === "control"
    Accessible.checked: active
    Accessible.onPressAction: if (enabled) button.clicked()
    activeFocusOnTab: enabled
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            button.clicked()
        }
    }

    Item {
        id: circleBox
        width: button.look.diameter
        height: width
        anchors.horizontalCenter: parent.horizontalCenter
        scale: button.pressed ? 0.94 : 1
        Behavior on scale { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 120; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0, 0.2, 1, 1, 1] } }
        Loader {
            active: button.look.glass
            anchors.fill: parent
            sourceComponent: TarnGlassSurface {
                objectName: "call-action-glass"
                radius: width / 2
                shadow: true
                edge: "all"
                allowNative: false
            }
        }
        Rectangle {
            objectName: "call-action-circle"
            anchors.fill: parent
            radius: width / 2
            color: button.look.fill
            Behavior on color { ColorAnimation { duration: TarnTheme.reduceMotion ? 0 : 120 } }
        }
        TarnIcon { anchors.centerIn: parent; code: button.icon; size: 26; color: button.look.icon; z: 1 }
        TarnFocusRing { objectName: "call-action-focus"; target: button; offset: 3; radius: width / 2 }
        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: if (button.enabled) button.clicked()
        }
    }
    TarnLabel {
        id: caption
        objectName: "call-action-caption"
        visible: !button.compact && button.label !== ""
        anchors.top: circleBox.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.max(button.look.captionMin, Math.min(button.look.captionMax, implicitWidth))
        text: button.label
        textStyle: "labelSmall"
        color: button.look.caption
        horizontalAlignment: Text.AlignHCenter
        maximumLineCount: 2
    }
}
