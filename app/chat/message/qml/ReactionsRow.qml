pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The reaction chips of a message ("emoji count" each); the user's own are highlighted. A tap
// toggles one; a long press or a right click asks who reacted with it.
Flow {
    id: row
    property string messageId: ""
    property list<string> reactions
    property list<string> mine
    signal toggled(string emoji)
    signal whoReacted(string emoji)
    spacing: 4
    Accessible.role: Accessible.Grouping
    // Every reaction with its count, the count of one included.
    Accessible.name: {
        let label = ""
        for (let i = 0; i < row.reactions.length; ++i) label += (i > 0 ? ", " : "") + row.reactions[i]
        return label
    }
    Repeater {
        model: row.reactions
        delegate: Rectangle {
            id: chip
            required property string modelData
            readonly property string emoji: modelData.split(" ")[0]
            readonly property string count: modelData.split(" ")[1] || ""
            readonly property bool own: row.mine.indexOf(emoji) >= 0
            objectName: "chat-reaction-" + row.messageId + "-" + emoji
            width: Math.max(40, chipText.implicitWidth + 16); height: 28; radius: 14
            color: chip.own ? TarnTokens.accentSubtle : TarnTokens.surface
            border.width: chip.own ? 1 : 0.5
            border.color: chip.own ? TarnTokens.accent : TarnTokens.border
            TarnLabel {
                id: chipText
                anchors.centerIn: parent
                textStyle: "label"
                text: chip.count !== "" && chip.count !== "1" ? chip.emoji + " " + chip.count : chip.emoji
            }
            TapHandler {
                onTapped: row.toggled(chip.emoji)
                onLongPressed: row.whoReacted(chip.emoji)
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                // Takes the click from the bubble's own right-click handler.
                gesturePolicy: TapHandler.WithinBounds
                onTapped: row.whoReacted(chip.emoji)
            }
        }
    }
}
