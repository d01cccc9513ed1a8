pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Design

// The action sheet of one message: the quick reactions (where reacting is offered), then its
// actions, two to a row once there are many so that the sheet fits a short window.
B.Popup {
    id: sheet
    objectName: "chat-action-popup"
    property string messageId: ""
    property var actions: []
    property Item restoreFocus: null
    signal acted(string action, string messageId)
    signal reacted(string messageId, string emoji)
    signal moreReactionsAsked(string messageId)
    function show(id, actions) {
        sheet.messageId = id
        sheet.actions = actions
        sheet.open()
    }
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height - 16 : 0
    padding: 16
    onOpened: sheetColumn.children[0].forceActiveFocus()
    onClosed: if (sheet.restoreFocus) sheet.restoreFocus.forceActiveFocus()
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
    Column {
        id: sheetColumn
        objectName: "chat-action-sheet"
        width: sheet.availableWidth
        spacing: 8
        Row {
            objectName: "chat-quick-reactions"
            visible: sheet.actions.indexOf("react") >= 0
            spacing: 8
            Repeater {
                model: ["👍", "❤️", "😂", "🎉", "😮", "🙏"]
                delegate: TarnIconButton {
                    required property string modelData
                    objectName: "chat-react-" + modelData
                    glyph: modelData
                    tooltip: Texts.t("app.chat.action.react")
                    onClicked: { const id = sheet.messageId; sheet.close(); sheet.reacted(id, modelData) }
                }
            }
            TarnIconButton {
                objectName: "chat-react-more"
                icon: TarnIcons.plus
                tooltip: Texts.t("app.chat.action.more_reactions")
                onClicked: { const id = sheet.messageId; sheet.close(); sheet.moreReactionsAsked(id) }
            }
        }
        Flow {
            id: sheetActions
            readonly property bool paired: sheet.actions.length > 7
            width: sheetColumn.width
            spacing: 8
            Repeater {
                model: sheet.actions.filter((a) => a !== "react")
                delegate: TarnButton {
                    required property string modelData
                    objectName: "chat-action-" + modelData
                    width: sheetActions.paired ? (sheetColumn.width - 8) / 2 : sheetColumn.width
                    variant: modelData === "delete" || modelData === "hide" || modelData === "remove" ? "danger" : "secondary"
                    label: Texts.t("app.chat.action." + modelData)
                    onClicked: sheet.acted(modelData, sheet.messageId)
                }
            }
        }
    }
}
