import QtQuick
import Tarn

// Home tab "messages": the hub's list beside the open conversation (the conversation over the
// list, as its own page, when the window is too narrow for both), and the sheets of a new
// conversation.
Item {
    id: section
    objectName: "messages-section"
    property var home: null
    property var tab: ({})
    readonly property int rev: Shell.textRevision
    function t(key, args) { return Shell.text(key, section.rev, args || {}) }

    MessagesHubState { id: hub; onMarkReadDone: (key) => section.toast(section.t(key)) }
    onRevChanged: hub.setTextSource(section.t)
    Component.onCompleted: { hub.setTextSource(section.t); hub.start() }

    function toast(message) {
        let p = section.parent
        while (p && typeof p.showToast !== "function") p = p.parent
        if (p) p.showToast(message, {})
    }
    property string openRoomId: ""
    property string openRoomTitle: ""
    function openRoom(roomId, title) {
        if (roomId === "") return
        if (split.wide) {
            section.openRoomId = roomId
            section.openRoomTitle = title || ""
            split.scope.openDetail("chat:" + roomId, roomPane)
        } else {
            Shell.push("/chat/" + encodeURIComponent(roomId))
        }
    }
    function newConversation() { sheets.kind = "compose" }

    SplitView {
        id: split
        objectName: "messages-split"
        anchors.fill: parent
        listWidth: 360
        list: hubList
        emptyIcon: TarnIcons.message
        emptyTitle: section.t("app.ux.select_conversation")
        emptyHint: section.t("app.ux.select_conversation_hint")
    }
    Component {
        id: hubList
        HubListPane {
            hub: hub
            selectedKey: split.wide ? split.selectedId : ""
            onOpenRoom: (roomId, title) => section.openRoom(roomId, title)
            onNewConversation: section.newConversation()
        }
    }
    Component {
        id: roomPane
        Item {
            objectName: "messages-room-pane"
            readonly property string page: hub.roomPage()
            Loader {
                anchors.fill: parent
                active: parent.page !== ""
                Component.onCompleted: if (parent.page !== "") setSource(parent.page, { "roomId": section.openRoomId, "embedded": true })
            }
            TarnEmptyState {
                objectName: "messages-room-pending-" + section.openRoomId
                anchors.centerIn: parent
                visible: parent.page === ""
                icon: TarnIcons.message
                title: section.openRoomTitle
            }
        }
    }

    HubSheets {
        id: sheets
        anchors.fill: parent
        hub: hub
        onRoomReady: (roomId) => { hub.roomOpened(roomId); section.openRoom(roomId, "") }
    }
}
