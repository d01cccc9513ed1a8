pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The forwarded, urgent and saved chips under a message.
Row {
    id: tags
    property var deco: ({})
    property var tr: function(key, args) { return key }
    spacing: 4
    Repeater {
        model: tags.deco.chips || []
        delegate: TagChip {
            required property var modelData
            objectName: modelData.id
            text: tags.tr(modelData.text.key, modelData.text.args)
            strong: modelData.strong
            icon: modelData.icon === "urgent" ? TarnIcons.warning
                : modelData.icon === "saved" ? TarnIcons.star : TarnIcons.chevronRight
        }
    }
}
