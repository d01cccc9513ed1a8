import QtQuick
import Tarn.Design

// One message found: the room (when the search spans rooms), two lines of the snippet with
// the matches marked, and the time on the right.
Item {
    id: row
    required property string rowKey
    required property string messageId
    required property string roomLabel
    required property string roomLabelKey
    required property string snippet
    required property string time
    property bool showRoom: true
    property string roomText: ""
    property bool current: false
    signal tapped()
    objectName: row.rowKey
    height: body.implicitHeight + 16
    Accessible.role: Accessible.Button
    Accessible.name: row.roomText + " " + snippetText.text

    Rectangle { anchors.fill: parent; radius: 8; color: row.current ? TarnTokens.fill : "transparent" }
    Column {
        id: body
        x: 4; y: 8
        width: row.width - stamp.width - 16
        spacing: 2
        TarnLabel {
            visible: row.showRoom
            width: parent.width
            text: row.roomText
            textStyle: "labelSmall"
            textFormat: Text.PlainText
            color: TarnTokens.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        TarnLabel {
            id: snippetText
            objectName: "chat-hit-text-" + row.messageId
            width: parent.width
            // Built from escaped pieces; only the match marks are markup. Two lines at most
            // (the snippet already ends with "…" when the message goes on).
            textFormat: Text.RichText
            text: row.snippet
            wrapMode: Text.Wrap
            height: Math.min(implicitHeight, 2 * TarnText.lineHeight("body"))
            clip: true
        }
    }
    TarnLabel {
        id: stamp
        x: row.width - width - 4
        y: 8
        text: row.time
        textStyle: "caption"
        color: TarnTokens.textSecondary
    }
    TapHandler { onTapped: row.tapped() }
}
