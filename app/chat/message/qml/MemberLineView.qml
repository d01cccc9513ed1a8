import QtQuick
import Tarn.Design

// Someone added, removed, joined or left: a centred line instead of a bubble.
Item {
    id: line
    property var view: ({})
    property var tr: function(key, args) { return key }
    property string messageId: ""
    implicitHeight: box.height + 8
    Rectangle {
        id: box
        objectName: "chat-member-line-" + line.messageId
        anchors.centerIn: parent
        width: Math.min(420, label.implicitWidth + 24, line.width)
        height: label.implicitHeight + 8
        radius: 16
        color: TarnTokens.surface
        TarnLabel {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 24)
            textStyle: "caption"
            color: TarnTokens.textSecondary
            horizontalAlignment: Text.AlignHCenter
            text: line.view.text ? line.tr(line.view.text.key, line.view.text.args) : (line.view.plain || "")
        }
    }
}
