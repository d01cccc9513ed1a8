import QtQuick
import Tarn.Design

// A change of how long the room keeps its messages, drawn in the list instead of a bubble.
Item {
    id: notice
    property var view: ({})
    property string messageId: ""
    signal tapped()
    implicitHeight: box.height + 16
    Rectangle {
        id: box
        objectName: "chat-retention-notice-" + notice.messageId
        anchors.centerIn: parent
        width: Math.min(420, notice.width)
        height: noticeRow.implicitHeight + 24
        radius: 16
        color: TarnTokens.fill
        Row {
            id: noticeRow
            x: 12; y: 12
            spacing: 8
            TarnIcon { code: TarnIcons.clock; size: 18 }
            Column {
                width: box.width - 50
                TarnLabel { visible: text !== ""; width: parent.width; textStyle: "caption"; weightOverride: 600; text: notice.view.title || "" }
                TarnLabel { visible: text !== ""; width: parent.width; textStyle: "caption"; maximumLineCount: 4; wrapMode: Text.Wrap; color: TarnTokens.textSecondary; text: typeof notice.view.text === "string" ? notice.view.text : "" }
            }
        }
        TapHandler { onTapped: notice.tapped() }
    }
}
