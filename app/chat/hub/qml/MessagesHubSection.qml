pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design
import Tarn.Registry

// Home tab "messages": the hub's list beside the open conversation (the conversation over the
// list, as its own page, when the window is too narrow for both), and the sheets of a new
// conversation.
Item {
    id: section
    objectName: "messages-section"
    property var home: null
    property var tab: ({})
    readonly property int rev: ShellServices.textRevision

    MessagesHubState {
        id: hubState
        sources.offline: ShellServices.netState === "offline"
        onRoomActionDone: (roomId, outcome, key) => { if (key !== "") section.toast(Texts.t(key)) }
        onOpenRoomGone: (roomId) => { if (split.scope && split.scope.selectedId === section.roomLocation(roomId)) split.scope.closeDetail() }
    }
    Connections {
        target: hubState.markRead
        function onDone(key) { section.toast(Texts.t(key)) }
    }
    onRevChanged: hubState.setTextSource(Texts.t)
    // Started here, so the room and sheet kept from before the home screen was laid out anew
    // are known.
    Component.onCompleted: {
        hubState.setTextSource(Texts.t)
        hubState.start()
        if (hubState.navigation.openRoomId !== "" && split.scope) split.scope.openDetail(roomLocation(hubState.navigation.openRoomId), roomPane)
    }

    function toast(message) { TarnItems.showToast(section, message, {}) }
    // A room's location keys its page in the detail pane, so another room gets a page of its own.
    function roomLocation(roomId) { return "/chat/" + encodeURIComponent(roomId) }
    // Rows open through the shell: the detail pane while wide, else the location is pushed.
    function openRoom(roomId, title) {
        if (roomId === "") return
        if (split.wide) hubState.navigation.setOpenRoom(roomId, title || "")
        ShellServices.openInShell(roomLocation(roomId), "", {}, split.scope, split.scope ? roomPane : null)
    }
    function newConversation() { hubState.navigation.sheet = "compose" }
    // The shell's "new message" (its menu, keys and the tray) starts the same flow as the new button.
    Connections {
        target: section.home ? section.home.actions : null
        function onChanged() {
            if (section.home.actions.pendingAction === "newMessage") section.newConversation()
        }
    }
    // The conversation shown in the detail pane: its route pattern and id.
    property string conversationPattern: ""
    property string conversationId: ""
    function openConversation(route) {
        const slash = route.indexOf("/", 1)
        if (slash < 0) return
        if (split.wide) {
            section.conversationPattern = route.substring(0, slash) + "/:id"
            section.conversationId = decodeURIComponent(route.substring(slash + 1))
        }
        ShellServices.openInShell(route, "", {}, split.scope, split.scope ? conversationPane : null)
    }

    SplitView {
        id: split
        objectName: "messages-split"
        anchors.fill: parent
        listWidth: 360
        list: hubList
        emptyIcon: TarnIcons.message
        emptyTitle: Texts.t("app.ux.select_conversation")
        emptyHint: Texts.t("app.ux.select_conversation_hint")
    }
    Component {
        id: hubList
        HubListPane {
            hub: hubState
            selectedKey: split.wide ? split.selectedId : ""
            onOpenRoom: (roomId, title) => section.openRoom(roomId, title)
            onNewConversation: section.newConversation()
            onOpenConversation: (route) => section.openConversation(route)
        }
    }
    Component {
        id: roomPane
        Item {
            objectName: "messages-room-pane"
            readonly property string page: hubState.routes.roomPage()
            Loader {
                anchors.fill: parent
                active: parent.page !== ""
                Component.onCompleted: if (parent.page !== "") setSource(parent.page, { "embedded": true,
                                                                                  "route": { "params": { "id": hubState.navigation.openRoomId } } })
            }
            Column {
                anchors.centerIn: parent
                visible: parent.page === ""
                spacing: 12
                TarnEmptyState {
                    objectName: "messages-room-pending-" + hubState.navigation.openRoomId
                    icon: TarnIcons.message
                    title: hubState.navigation.openRoomTitle
                }
                TarnButton {
                    objectName: "messages-room-details"
                    anchors.horizontalCenter: parent.horizontalCenter
                    variant: "secondary"
                    label: Texts.t("app.chat_x.manage")
                    onClicked: ShellServices.push("/chat/" + encodeURIComponent(hubState.navigation.openRoomId) + "/details")
                }
            }
        }
    }

    Component {
        id: conversationPane
        Item {
            objectName: "messages-conversation-pane"
            readonly property string page: hubState.routes.pageOfRoute(section.conversationPattern)
            Loader {
                anchors.fill: parent
                active: parent.page !== ""
                Component.onCompleted: if (parent.page !== "") setSource(parent.page, { "embedded": true,
                                                                                  "route": { "params": { "id": section.conversationId } } })
            }
        }
    }

    HubSheets {
        id: sheets
        anchors.fill: parent
        hub: hubState
        onRoomReady: (roomId) => { hubState.roomOpened(roomId); section.openRoom(roomId, "") }
        onSmsAsked: {
            smsSheet.active = true
            if (section.smsSheetItem) section.smsSheetItem.openFor("", "", "", null)
        }
    }
    // The new-text sheet of the SMS feature, when there is one (another module's type).
    readonly property var smsSheetItem: smsSheet.item
    Loader {
        id: smsSheet
        active: false
        source: hubState.routes.smsSheet()
    }
}
