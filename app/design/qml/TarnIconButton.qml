import QtQuick
import Tarn

// The circular icon button: a 40 circle (44 in a glass toolbar) centred in a 48 box.
Item {
    id: button
    property int icon: TarnIcons.more
    property string glyph: ""
    property bool selected: false
    property bool dot: false
    property string tooltip: ""
    property bool filled: false
    property bool loading: false
    property color colour: "transparent"
    property bool hasColour: false
    property bool inToolbar: {
        for (let p = parent; p; p = p.parent)
            if (p.tarnToolbarScope === true) return true
        return false
    }
    readonly property var look: TarnTheme.revision >= 0 ? TarnRules.iconButton(enabled, filled, selected, glyph !== "", hasColour ? colour : undefined, inToolbar) : undefined
    signal clicked()
    signal longPressed()

    width: 48
    height: 48
    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: if (enabled) button.clicked()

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
            x: (48 - width) / 2
            y: (48 - height) / 2
            color: button.look.background
            Behavior on color { ColorAnimation { duration: TarnTheme.reduceMotion ? 0 : 200 } }
            TarnSpinner { visible: button.loading; anchors.centerIn: parent; size: 18; colour: button.look.foreground }
            TarnLabel {
                visible: !button.loading && button.glyph !== ""
                anchors.centerIn: parent
                text: button.glyph
                fontSize: 24
                color: button.look.foreground
            }
            TarnIcon {
                objectName: "tarn-icon-button-icon"
                visible: !button.loading && button.glyph === ""
                anchors.centerIn: parent
                code: button.icon
                size: 22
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
    ToolTipText { text: button.tooltip; shown: area.containsMouse && button.tooltip !== "" }
}
