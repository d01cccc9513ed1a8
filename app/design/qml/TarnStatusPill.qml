import QtQuick
import Tarn.Design

// A state label in a status tone: dot and text on the tone's background.
Rectangle {
    id: pill
    property string text: ""
    property string tone: "neutral"
    readonly property toneLook look: TarnRules.status(TarnTheme.state, tone)
    readonly property color foreground: look.foreground
    implicitWidth: row.implicitWidth + 16
    implicitHeight: Math.max(24, label.implicitHeight + 6)
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: look.background
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Rectangle { width: 6; height: 6; radius: 3; color: pill.foreground; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
        TarnLabel { id: label; text: pill.text; textStyle: "overline"; lineHeightFactor: 1.2; color: pill.foreground }
    }
}
