pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// Who else is in the shown call's conference room: a row per member with its avatar (badged
// while its microphone is off), its name and, at the end, "on hold" or a muted microphone. At
// most 160 px tall; it scrolls beyond that.
ListView {
    id: roster
    property var screen: null
    objectName: "call-room-roster"
    visible: roster.screen !== null && roster.screen.roster.shown
    height: Math.min(160, contentHeight)
    clip: true
    interactive: contentHeight > height
    spacing: 4
    model: roster.screen ? roster.screen.roster.rows : null
    Accessible.role: Accessible.List
    Accessible.name: roster.screen ? roster.screen.roster.label : ""
    delegate: Item {
        id: row
        required property string rowKey
        required property string label
        required property string detail
        required property bool selected
        required property string kind
        objectName: "call-room-member-" + row.rowKey
        width: roster.width
        height: Math.max(40, nameLabel.implicitHeight + 8)
        Accessible.role: Accessible.ListItem
        Accessible.name: row.detail
        TarnAvatar {
            id: face
            size: 32
            name: row.label
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            Rectangle {
                objectName: "call-avatar-muted"
                visible: row.selected
                width: 20
                height: 20
                radius: 10
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                color: Qt.rgba(0, 0, 0, 0.7)
                border.color: Qt.rgba(1, 1, 1, 0.85)
                TarnIcon { anchors.centerIn: parent; code: TarnIcons.micOff; size: 11; color: "white" }
            }
        }
        TarnLabel {
            id: nameLabel
            anchors.left: face.right
            anchors.leftMargin: 12
            anchors.right: endMark.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            textFormat: Text.PlainText
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
        }
        Item {
            id: endMark
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: row.kind === "held" ? heldLabel.implicitWidth : row.kind === "muted" ? 16 : 0
            height: 16
            TarnLabel {
                id: heldLabel
                objectName: "call-room-member-held-" + row.rowKey
                visible: row.kind === "held"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: roster.screen ? roster.screen.roster.heldText : ""
                textStyle: "caption"
                color: TarnTokens.textTertiary
            }
            TarnIcon {
                objectName: "call-room-member-muted-" + row.rowKey
                visible: row.kind === "muted"
                anchors.centerIn: parent
                code: TarnIcons.micOff
                size: 16
                color: TarnTokens.textSecondary
            }
        }
    }
}
