import QtQuick
import Tarn.Design

// Above the composer of an encrypted room while this device is not in the room's secure group
// yet: whom the room waits for. Takes no space otherwise.
Rectangle {
    id: line
    property bool shown: false
    property string name: ""
    property string textKey: ""
    readonly property string text: label.text
    objectName: "chat-e2e-waiting"
    visible: shown
    implicitHeight: shown ? label.implicitHeight + 16 : 0
    height: implicitHeight
    color: TarnTokens.fill
    TarnIcon {
        id: icon
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        size: 16
        code: TarnIcons.clock
        color: TarnTokens.textSecondary
    }
    TarnLabel {
        id: label
        x: icon.x + icon.width + 8
        y: 8
        width: line.width - x - 12
        wrapMode: Text.Wrap
        textStyle: "caption"
        color: TarnTokens.textSecondary
        text: line.textKey !== "" ? Texts.t(line.textKey, { name: line.name }) : ""
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text
}
