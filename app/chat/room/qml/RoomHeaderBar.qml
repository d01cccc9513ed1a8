pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design
import Tarn.Registry

// The room's top bar: back, the avatar, the title with the room's marks and its status line (or
// who is typing), the calls, search, shared media, the room menu and the room's page.
Item {
    id: header
    required property ChatRoomScreenState screen
    required property RoomHeaderState roomMarks
    required property RoomMenuState menu
    // Beside the hub's list the room has no page of its own to leave.
    property bool embedded: false
    property string roomId: ""
    // Whether the other devices' keys of an encrypted room were verified.
    property bool verified: false
    // The room menu's entries as the menu button shows them.
    property var menuEntries: []
    // On a narrow window the shared media move into the menu.
    readonly property bool narrow: roomMenu.narrow
    signal backAsked()
    signal menuChosen(var value)
    signal searchAsked()
    height: 60
    TarnIconButton {
        id: backButton
        objectName: "chat-back"
        visible: !header.embedded
        width: visible ? implicitWidth : 0
        x: 8; anchors.verticalCenter: parent.verticalCenter
        icon: TarnIcons.chevronLeft
        tooltip: Texts.t("app.shell.back")
        onClicked: header.backAsked()
    }
    TarnAvatar {
        id: avatar
        objectName: "chat-thread-avatar"
        visible: header.screen.heading.title !== ""
        anchors.left: backButton.right; anchors.leftMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        size: 32
        name: header.screen.heading.title
    }
    TarnIconButton {
        id: detailsButton
        objectName: "chat-room-details"
        anchors.right: parent.right; anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        icon: TarnIcons.information
        tooltip: Texts.t("app.chat_x.manage")
        enabled: header.roomId !== ""
        onClicked: ShellServices.push("/chat/" + encodeURIComponent(header.roomId) + "/details")
    }
    // On a narrow window the shared media move into the menu, leaving the title its room.
    MenuButton {
        id: roomMenu
        readonly property bool narrow: header.width < 560
        objectName: "chat-room-menu"
        visible: roomMenu.items.length > 0
        width: visible ? 48 : 0
        anchors.right: detailsButton.left
        anchors.verticalCenter: parent.verticalCenter
        tooltip: Texts.t("app.chat_collab.room_menu")
        items: header.menuEntries
        onChosen: (value) => header.menuChosen(value)
    }
    TarnIconButton {
        id: sharedButton
        objectName: "chat-room-shared"
        visible: !roomMenu.narrow
        width: visible ? implicitWidth : 0
        anchors.right: roomMenu.left
        anchors.verticalCenter: parent.verticalCenter
        glyph: "▦"
        tooltip: Texts.t("app.chat_media.shared_open")
        enabled: header.roomId !== ""
        onClicked: ShellServices.push("/chat/" + encodeURIComponent(header.roomId) + "/shared")
    }
    TarnIconButton {
        id: searchButton
        objectName: "chat-room-search"
        anchors.right: sharedButton.left
        anchors.verticalCenter: parent.verticalCenter
        icon: TarnIcons.search
        tooltip: Texts.t("app.msg3a.search_room_hint")
        enabled: header.roomId !== "" && header.screen.timeline.loaded
        onClicked: header.searchAsked()
    }
    TarnIconButton {
        id: videoButton
        objectName: "chat-call-video"
        anchors.right: searchButton.left
        anchors.verticalCenter: parent.verticalCenter
        icon: TarnIcons.video
        tooltip: Texts.t("app.chat.call_video")
        enabled: header.screen.timeline.loaded
        onClicked: header.screen.calling.startRoomCall(true)
    }
    TarnIconButton {
        id: callButton
        objectName: "chat-call-voice"
        anchors.right: videoButton.left
        anchors.verticalCenter: parent.verticalCenter
        icon: TarnIcons.phone
        tooltip: Texts.t("app.chat.call_voice")
        enabled: header.screen.timeline.loaded
        onClicked: header.screen.calling.callMembers()
    }
    // The title opens the peer's page in a direct room, else the room's page.
    Item {
        id: titleBlock
        objectName: "chat-title-button"
        anchors.left: avatar.right; anchors.leftMargin: 10
        anchors.right: callButton.left; anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: titleColumn.implicitHeight
        activeFocusOnTab: header.screen.timeline.loaded
        Accessible.role: Accessible.Button
        Accessible.name: titleLabel.text
        Accessible.onPressAction: header.menu.openTitle()
        Keys.onPressed: (event) => { if (TarnFocus.activates(event.key)) { event.accepted = true; header.menu.openTitle() } }
        TapHandler { enabled: header.screen.timeline.loaded; onTapped: header.menu.openTitle() }
        TarnFocusRing { radius: 8 }
        Column {
            id: titleColumn
            width: parent.width
            Row {
                width: parent.width
                spacing: 6
                TarnLabel {
                    id: titleLabel
                    objectName: "chat-thread-title"
                    width: Math.min(implicitWidth, parent.width - (badges.visible ? badges.width + 6 : 0))
                    elide: Text.ElideRight
                    textStyle: "headline"
                    text: header.screen.heading.title !== "" ? header.screen.heading.title : Texts.t("app.chat.title")
                }
                // The room's marks after its title, once it is known; a narrow header keeps
                // the title readable first.
                Row {
                    id: badges
                    readonly property int marks: (header.roomMarks.announcement ? 1 : 0) + (header.roomMarks.quiet ? 1 : 0) + (header.roomMarks.muted ? 1 : 0)
                                                 + (header.screen.standing.encrypted ? 1 : 0)
                    visible: header.screen.heading.title !== "" && titleColumn.width - badges.marks * 26 >= Math.min(titleLabel.implicitWidth, 64)
                    anchors.verticalCenter: titleLabel.verticalCenter
                    spacing: 4
                    TarnIcon {
                        objectName: "chat-thread-announcement"
                        visible: header.roomMarks.announcement
                        code: TarnIcons.megaphone
                        size: 16
                        Accessible.ignored: false
                        Accessible.name: Texts.t("app.chat_rich.type_announcement")
                    }
                    TarnIcon {
                        objectName: "chat-thread-quiet"
                        visible: header.roomMarks.quiet
                        code: TarnIcons.moon
                        size: 16
                        Accessible.ignored: false
                        Accessible.name: Texts.t("app.chat_collab.quiet_now")
                    }
                    TarnIcon {
                        objectName: "chat-thread-muted"
                        visible: header.roomMarks.muted
                        code: TarnIcons.bellOff
                        size: 16
                        Accessible.ignored: false
                        Accessible.name: Texts.t("app.chat_x.muted")
                    }
                    TarnIconButton {
                        id: e2eBadge
                        objectName: "chat-thread-e2e-badge"
                        visible: header.screen.standing.encrypted
                        compact: true
                        iconSize: 16
                        icon: header.verified ? TarnIcons.shieldCheck : TarnIcons.lock
                        tooltip: Texts.t(header.verified ? "app.chat_x.e2e_verified_badge" : "app.chat_x.e2e_badge")
                        // The room's page holds its encryption: keys, safety numbers, verification.
                        onClicked: ShellServices.push("/chat/" + encodeURIComponent(header.roomId) + "/details")
                    }
                }
            }
            TarnLabel {
                objectName: "chat-thread-status"
                visible: text !== ""
                width: parent.width
                elide: Text.ElideRight
                textStyle: "caption"
                // Someone typing stands out from the room's usual line.
                color: header.screen.heading.typingKey !== "" ? TarnTokens.accent : TarnTokens.textSecondary
                text: header.screen.heading.typingKey !== "" ? Texts.t(header.screen.heading.typingKey, { names: header.screen.heading.typingNames })
                      : header.screen.heading.subtitleKey !== "" ? Texts.t(header.screen.heading.subtitleKey, header.screen.heading.subtitleArgs) : header.screen.heading.subtitle
            }
        }
    }
    Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
}
