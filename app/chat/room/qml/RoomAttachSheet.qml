pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Design

// The composer's attach sheet: its entries ({ key, label }, label a text key) are set as it
// opens; a tap closes it with the entry's key.
B.Popup {
    id: attachSheet
    objectName: "chat-attach-popup"
    property var items: []
    signal chosen(string key)
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 72 : 0
    padding: 16
    onOpened: if (attachColumn.children.length > 0) attachColumn.children[0].forceActiveFocus()
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
    Column {
        id: attachColumn
        objectName: "chat-attach-menu"
        width: attachSheet.availableWidth
        spacing: 8
        Repeater {
            model: attachSheet.items
            delegate: TarnButton {
                required property var modelData
                objectName: "chat-attach-" + modelData.key
                width: attachColumn.width
                variant: "secondary"
                label: Texts.t(modelData.label)
                onClicked: { attachSheet.close(); attachSheet.chosen(modelData.key) }
            }
        }
    }
}
