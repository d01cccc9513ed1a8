import QtQuick
import Tarn.Design

// Under a room's messages: the others who have the room open. Takes no space without them.
Item {
    id: line
    property var names: []
    readonly property bool shown: line.names.length > 0
    visible: shown
    implicitHeight: shown ? label.implicitHeight + 4 : 0
    height: implicitHeight
    TarnLabel {
        id: label
        objectName: "chat-viewers"
        x: 16; y: 2
        width: parent.width - 32
        elide: Text.ElideRight
        textStyle: "caption"
        color: TarnTokens.textSecondary
        text: line.shown ? Texts.t("app.chat_ctl.viewers", { names: line.names.join(", ") }) : ""
    }
}
