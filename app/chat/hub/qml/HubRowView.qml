pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// One row of the hub's list: the archived toggle, a section heading, a gap, or a conversation
// (avatar with its channel badge, title, meta line, preview line and the room's badges). A
// room's row dragged sideways uncovers pin, mute, archive and delete; a right click or a long
// press opens its menu (which has them all, for the keyboard too).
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
    required property var swipeStart
    required property var swipeEnd
    required property string channel
    required property string picture
    required property string peer
    property var pane: null
    property bool current: false
    signal activated(int index)
    objectName: rowKey
    height: kind === "row" ? 72 : kind === "gap" ? 8 : 40
    readonly property bool selected: pane && pane.selectedKey === "/chat/" + encodeURIComponent(itemId) && kind === "row"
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

    // How a swipe action shows: its icon and its label.
    readonly property var swipeIcons: ({ "pin": TarnIcons.star, "unpin": TarnIcons.star, "mute": TarnIcons.bellOff,
                                         "unmute": TarnIcons.bell, "archive": TarnIcons.archive,
                                         "unarchive": TarnIcons.archive, "deleteChat": TarnIcons.trash })
    function swipeLooks(entries) {
        const out = []
        for (const e of entries || [])
            out.push({ "id": e.key.substring(11), "action": e.action, "icon": row.swipeIcons[e.action] || 0,
                       "label": Texts.t(e.labelKey), "destructive": e.destructive })
        return out
    }
    // A row the list hands to another conversation starts closed.
    ListView.onReused: swipeRow.offset = 0
    function openMenu() { if (row.source === "team") row.pane.hub.navigation.openRoomSheet("menu", row.itemId) }
    // The badge over the avatar: an icon for texts and chats, the short code of another channel.
    readonly property var channelIcons: ({ "sms": TarnIcons.message, "team_chat": TarnIcons.message,
                                           "group": TarnIcons.people, "announcement": TarnIcons.megaphone })
    readonly property var channelCodes: ({ "sms": "SMS", "whatsapp": "WA", "telegram": "TG", "messenger": "FB",
                                           "live_chat": "WEB", "team_chat": "TC" })

    RoomSwipeRow {
        id: swipeRow
        objectName: row.source === "team" ? "chat-swipe-row-" + row.itemId : ""
        visible: row.kind === "row"
        anchors.fill: parent
        leading: row.kind === "row" ? row.swipeLooks(row.swipeStart) : []
        trailing: row.kind === "row" ? row.swipeLooks(row.swipeEnd) : []
        onTriggered: (actionId) => {
            for (const e of swipeRow.leading.concat(swipeRow.trailing))
                if (e.id === actionId) row.pane.hub.roomActions.chooseRoomAction(row.itemId, e.action)
        }
        Item {
            id: body
            width: swipeRow.width
            height: swipeRow.height
            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                radius: 10
                color: row.selected ? TarnTokens.accentSubtle : row.current ? TarnTokens.fillHover : "transparent"
                border.width: row.current ? 2 : 0
                border.color: TarnTokens.accent
            }
            MouseArea {
                objectName: row.source === "team" ? "chat-row-" + row.itemId : ""
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: (mouse) => {
                    if (mouse.button === Qt.RightButton) row.openMenu()
                    else row.activated(row.index)
                }
                onPressAndHold: row.openMenu()
            }
            TarnAvatar {
                id: avatar
                objectName: "hub-avatar-" + row.rowKey
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                size: 44
                name: row.title
                image: row.picture
                Rectangle {
                    width: 20; height: 20; radius: 10
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: -2
                    objectName: "hub-channel-" + row.rowKey
                    color: TarnTokens.surface
                    border.color: TarnTokens.border
                    readonly property bool iconShown: row.channelIcons[row.channel] !== undefined
                    TarnIcon {
                        visible: parent.iconShown
                        anchors.centerIn: parent
                        code: parent.iconShown ? row.channelIcons[row.channel] : 0
                        size: row.channel === "announcement" ? 12 : 11
                        color: TarnTokens.accentText
                    }
                    TarnLabel {
                        objectName: "hub-channel-code-" + row.rowKey
                        visible: !parent.iconShown
                        anchors.centerIn: parent
                        text: (row.channelCodes[row.channel] || "?").substring(0, 2)
                        font.pixelSize: 8
                        font.weight: Font.Bold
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
                onClicked: row.pane.hub.navigation.openRoomSheet("menu", row.itemId)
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
}
