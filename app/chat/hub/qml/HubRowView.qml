pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// One row of the hub's list: the archived toggle, a section heading, a gap, or a conversation
// (avatar, title, meta line, preview line and the room's badges).
Item {
    id: row
    required property int index
    required property string rowKey
    required property string kind
    required property string source
    required property string itemId
    required property string title
    required property string meta
    required property string preview
    required property int unread
    required property bool mention
    required property bool muted
    required property bool pinned
    required property bool direct
    required property bool typing
    required property string spokenName
    property var pane: null
    property bool current: false
    signal activated(int index)
    objectName: rowKey
    height: kind === "row" ? 72 : kind === "gap" ? 8 : 40
    readonly property bool selected: pane && pane.selectedKey === "chat:" + itemId && kind === "row"
    // A conversation is a list row a screen reader opens; a heading reads as one; the archived
    // toggle is a button.
    Accessible.role: kind === "row" ? Accessible.ListItem : kind === "toggle" ? Accessible.Button
                   : kind === "heading" ? Accessible.Heading : Accessible.NoRole
    Accessible.name: kind === "row" ? spokenName : title
    Accessible.ignored: kind === "gap"
    Accessible.selectable: kind === "row"
    Accessible.selected: selected
    Accessible.onPressAction: {
        if (kind === "row") row.activated(row.index)
        else if (kind === "toggle") row.pane.hub.toggleArchived()
    }

    // The archived block's toggle.
    Item {
        visible: row.kind === "toggle"
        anchors.fill: parent
        TarnIcon { id: archIcon; x: 28; anchors.verticalCenter: parent.verticalCenter; code: TarnIcons.inbox; size: 18; color: TarnTokens.textSecondary }
        TarnLabel {
            anchors.left: archIcon.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            textStyle: "body"
        }
        TarnIcon {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            code: row.pinned ? TarnIcons.chevronDown : TarnIcons.chevronRight
            size: 16
            color: TarnTokens.textTertiary
        }
        MouseArea { anchors.fill: parent; onClicked: row.pane.hub.toggleArchived() }
    }
    TarnSectionHeading {
        visible: row.kind === "heading"
        x: 16
        width: parent.width - 32
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
    }

    Item {
        id: body
        visible: row.kind === "row"
        anchors.fill: parent
        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            radius: 10
            color: row.selected ? TarnTokens.accentSubtle : row.current ? TarnTokens.fillHover : "transparent"
            border.width: row.current ? 2 : 0
            border.color: TarnTokens.accent
        }
        MouseArea { anchors.fill: parent; onClicked: row.activated(row.index) }
        TarnAvatar {
            id: avatar
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            size: 44
            name: row.title
            Rectangle {
                width: 20; height: 20; radius: 10
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: -2
                color: TarnTokens.surface
                border.color: TarnTokens.border
                TarnIcon {
                    anchors.centerIn: parent
                    code: row.direct ? TarnIcons.message : TarnIcons.people
                    size: 11
                    color: TarnTokens.accentText
                }
            }
        }
        Column {
            x: 72
            width: body.width - 72 - badges.width - 24
            anchors.verticalCenter: parent.verticalCenter
            TarnLabel {
                objectName: "hub-title-" + row.itemId
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                textStyle: "body"
                font.weight: row.unread > 0 ? Font.DemiBold : Font.Normal
            }
            TarnLabel {
                width: parent.width
                text: row.meta
                textFormat: Text.PlainText
                elide: Text.ElideRight
                textStyle: "caption"
                color: TarnTokens.textTertiary
            }
            TarnLabel {
                objectName: "hub-preview-" + row.itemId
                visible: row.preview !== ""
                width: parent.width
                text: row.preview
                textFormat: Text.PlainText
                elide: Text.ElideRight
                textStyle: "caption"
                color: row.typing ? TarnTokens.accent : TarnTokens.textSecondary
            }
        }
        TarnIconButton {
            id: roomMenu
            objectName: "chat-row-menu-" + row.itemId
            visible: row.source === "team"
            compact: true
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.more
            tooltip: row.pane ? Texts.t("app.chat_x.room_menu") : ""
            onClicked: row.pane.hub.openRoomSheet("menu", row.itemId)
        }
        Row {
            id: badges
            anchors.right: roomMenu.visible ? roomMenu.left : parent.right
            anchors.rightMargin: roomMenu.visible ? 0 : 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TarnIcon {
                objectName: "chat-muted-" + row.itemId
                visible: row.muted
                anchors.verticalCenter: parent.verticalCenter
                code: TarnIcons.bell
                size: 16
                color: TarnTokens.textTertiary
            }
            TarnIcon {
                objectName: "chat-pinned-" + row.itemId
                visible: row.pinned
                anchors.verticalCenter: parent.verticalCenter
                code: TarnIcons.star
                size: 16
                color: TarnTokens.textTertiary
            }
            TarnBadge {
                objectName: "chat-mention-" + row.itemId
                visible: row.mention
                anchors.verticalCenter: parent.verticalCenter
                label: "@"
                tone: "accent"
            }
            TarnBadge {
                objectName: "chat-unread-" + row.itemId
                visible: row.unread > 0
                anchors.verticalCenter: parent.verticalCenter
                count: row.unread
                tone: row.muted ? "neutral" : "accent"
            }
        }
    }
}
