import QtQuick
import Tarn.Design

// The circular icon button: a 40 circle (44 in a glass toolbar) centred in a 48 box; `compact`
// takes 8 px off both (close and clear buttons). `enabled: false` stands for "no action".
Item {
    id: button
    property int icon: TarnIcons.more
    property string glyph: ""
    property bool selected: false
    property bool dot: false
    property string tooltip: ""
    property bool filled: false
    property bool loading: false
    property bool compact: false
    property real iconSize: 22
    property color colour: "transparent"
    property bool hasColour: false
    property bool inToolbar: TarnItems.nearestWith(parent, "tarnToolbarScope") !== null
    readonly property bool pressed: area.pressed
    readonly property iconButtonLook look: TarnRules.iconButton(TarnTheme.state, enabled, filled, selected, glyph !== "",
                                                               hasColour ? colour : undefined, inToolbar, compact,
                                                               area.pressed, area.containsMouse)
    signal clicked()
    signal longPressed()

    implicitWidth: look.boxSize
    implicitHeight: look.boxSize
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: if (enabled) button.clicked()
    activeFocusOnTab: enabled
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            button.clicked()
        }
    }

    TarnGlassCircle {
        anchors.fill: parent
        size: 44
        inToolbar: button.inToolbar
        Rectangle {
            id: circle
            objectName: "tarn-icon-button-circle"
            width: button.look.diameter
            height: width
            radius: width / 2
            x: (button.width - width) / 2
            y: (button.height - height) / 2
            color: button.look.background
            Behavior on color { ColorAnimation { duration: TarnTheme.reduceMotion ? 0 : 200 } }
            Rectangle {
                objectName: "tarn-icon-button-overlay"
                anchors.fill: parent
                radius: width / 2
                color: button.look.overlay
            }
            TarnFocusRing { objectName: "tarn-icon-button-focus"; target: button; offset: 2; radius: width / 2 }
            TarnSpinner { visible: button.loading; anchors.centerIn: parent; size: 18; colour: button.look.foreground }
            TarnLabel {
                visible: !button.loading && button.glyph !== ""
                anchors.centerIn: parent
                text: button.glyph
                fontSize: button.look.glyphSize
                color: button.look.foreground
            }
            TarnIcon {
                objectName: "tarn-icon-button-icon"
                visible: !button.loading && button.glyph === ""
                anchors.centerIn: parent
                code: button.icon
                size: button.iconSize
                color: button.look.foreground
                Rectangle {
                    objectName: "tarn-icon-button-dot"
                    visible: button.dot
                    width: 8; height: 8; radius: 4
                    color: TarnTokens.accent
                    anchors.right: parent.right
                    anchors.top: parent.top
                }
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                enabled: button.enabled
                onClicked: button.clicked()
                onPressAndHold: button.longPressed()
            }
        }
    }
    ToolTipText { text: button.tooltip; shown: area.containsMouse && !area.pressed && button.tooltip !== "" }
}
