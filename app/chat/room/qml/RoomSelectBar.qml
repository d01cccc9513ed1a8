pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// The bar over the composer while messages are picked: their count, the quick reactions for
// one, and the buttons for the picked messages.
Column {
    id: selectBar
    objectName: "chat-select-bar"
    property ChatRoomScreenState screen: null
    // A button of the bar ({ id, labelKey, enabled }).
    signal buttonChosen(var button)
    signal moreEmojiAsked(string messageId)
    visible: screen !== null && screen.selection.selecting
    spacing: 4
    Item {
        width: parent.width; height: 40
        TarnLabel {
            objectName: "chat-select-count"
            x: 16; anchors.verticalCenter: parent.verticalCenter
            textStyle: "headline"
            text: Texts.t("app.chat_collab.selected", { count: selectBar.screen ? selectBar.screen.selection.selectedIds.length : 0 })
        }
        TarnIconButton {
            objectName: "chat-select-cancel"
            anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.close
            tooltip: Texts.t("app.chat.cancel")
            onClicked: selectBar.screen.selection.close()
        }
    }
    Row {
        objectName: "chat-select-reactions"
        visible: selectBar.screen !== null && selectBar.screen.selection.selectedIds.length === 1
        x: 12
        spacing: 8
        Repeater {
            model: ["👍", "❤️", "😂", "🎉", "😮", "🙏"]
            delegate: TarnIconButton {
                required property string modelData
                objectName: "chat-select-emoji-" + modelData
                glyph: modelData
                selected: selectBar.screen !== null && selectBar.screen.selection.revision >= 0
                          && selectBar.screen.selection.selectedHasReaction(modelData)
                tooltip: Texts.t("app.chat.action.react")
                onClicked: {
                    const id = selectBar.screen.selection.inOrder()[0]
                    selectBar.screen.selection.close()
                    selectBar.screen.actions.toggleReaction(id, modelData)
                }
            }
        }
        TarnIconButton {
            objectName: "chat-select-emoji-more"
            icon: TarnIcons.plus
            tooltip: Texts.t("app.chat_collab.more_emoji")
            onClicked: {
                const id = selectBar.screen.selection.inOrder()[0]
                selectBar.screen.selection.close()
                selectBar.moreEmojiAsked(id)
            }
        }
    }
    Flow {
        objectName: "chat-select-actions"
        x: 12; width: parent.width - 24
        spacing: 8
        bottomPadding: 8
        Repeater {
            model: selectBar.screen ? selectBar.screen.selection.bar : []
            delegate: TarnButton {
                required property var modelData
                objectName: "chat-select-" + modelData.id
                variant: modelData.id === "delete" ? "danger" : "secondary"
                size: "small"
                enabled: modelData.enabled
                opacity: enabled ? 1 : 0.4
                label: Texts.t(modelData.labelKey)
                onClicked: selectBar.buttonChosen(modelData)
            }
        }
    }
}
