pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// The list pane of the messages hub: search, filter chips with the menu, the sources' notices,
// and the rows (archived block, pinned section, the rest). Up and Down move through the rows,
// Enter opens one.
Rectangle {
    id: root
    objectName: "messages-list-pane"
    color: TarnTokens.background
    property var hub: null
    property string selectedKey: ""
    signal openRoom(string roomId, string title)
    // An SMS thread or inbox conversation row: its route ("/inbox/<id>", "/sms/<id>").
    signal openConversation(string route)
    signal newConversation()
    readonly property var chipFilters: {
        const f = ["all", "unread"]
        if (root.hub.sources.showCustomers) f.push("customers")
        const cur = root.hub.effectiveFilter
        if (["texts", "team", "groups", "direct"].indexOf(cur) >= 0) f.push(cur)
        return f
    }
    function filterLabel(f) {
        const keys = { "all": "app.messages.filter.all", "unread": "app.messages.filter.unread",
                       "customers": "app.messages.filter.customers", "texts": "app.messages.filter.texts",
                       "team": "app.messages.filter.team", "groups": "app.chat_groups.filter_groups",
                       "direct": "app.chat_groups.filter_direct" }
        return Texts.t(keys[f])
    }
    readonly property var menuItems: {
        const items = []
        const choices = root.hub.sources.chatAvailable ? ["texts", "team", "groups", "direct"] : ["texts"]
        for (const f of choices)
            items.push({ value: "filter:" + f, label: root.filterLabel(f), selected: root.hub.effectiveFilter === f,
                         key: "messages-filter-menu-" + f })
        if (root.hub.sources.chatAvailable) {
            items.push({ divider: true })
            items.push({ value: "searchChats", label: Texts.t("app.chat_extras.search"), key: "chat-search" })
            items.push({ value: "browse", label: Texts.t("app.chat_x.browse"), key: "chat-browse" })
            items.push({ value: "blocked", label: Texts.t("app.chat_adm.menu_blocks"), key: "chat-blocks" })
            items.push({ value: "archived", label: Texts.t("app.messages_head.menu_archived"), key: "messages-menu-archived" })
            items.push({ value: "settings", label: Texts.t("app.messages_head.menu_settings"), key: "messages-menu-settings" })
            items.push({ value: "markRead", label: Texts.t("app.messages_head.menu_mark_read"), key: "messages-menu-mark-read" })
            if (root.hub.showArchives)
                items.push({ value: "archives", label: Texts.t("app.chat_adm.menu_archives"), key: "chat-archives" })
        }
        return items
    }
    function runMenu(value) {
        if (value.startsWith("filter:")) root.hub.setFilter(value.substring(7))
        else if (value === "searchChats") root.hub.navigation.sheet = "finder"
        else if (value === "browse") root.hub.navigation.sheet = "directory"
        else if (value === "blocked" || value === "settings" || value === "archives") ShellServices.push(root.hub.routes.menuRoute(value))
        else if (value === "archived") root.hub.openArchived()
        else if (value === "markRead") root.hub.markRead.run()
    }
    // A message hit: the room's next view jumps to it.
    function openHit(messageId) {
        const h = root.hub.hits.hit(messageId)
        if (!h.messageId) return
        root.hub.navigation.recordJump(h.messageId, h.roomId, h.seq)
        root.openRoom(h.roomId, "")
    }
    // The theme's colours of the hits' marks (a change redraws the snippets).
    Binding { target: root.hub.hits; property: "highlightColor"; value: TarnTokens.accentOnSubtle }
    Binding { target: root.hub.hits; property: "highlightBackground"; value: TarnTokens.accentSubtle }
    Binding { target: root.hub.hits; property: "surfaceColor"; value: TarnTokens.background }
    function enterList() {
        if (list.count === 0) return
        list.forceActiveFocus()
        if (list.currentIndex < 0) list.currentIndex = 0
    }
    function openAt(index) {
        const id = root.hub.routes.roomIdAt(index)
        if (id !== "") {
            const row = list.itemAtIndex(index)
            root.openRoom(id, row ? row.title : "")
        } else {
            const route = root.hub.routes.conversationRouteAt(index)
            if (route !== "") root.openConversation(route)
        }
    }

    Column {
        id: head
        x: 16
        y: 8
        width: root.width - 32
        spacing: 8
        // Inside the shell, whose header names the section, the title gives way to the search.
        Item {
            width: parent.width
            height: Math.max(search.height, 48)
            TarnSearchInput {
                id: search
                width: parent.width - newButton.width - 4
                anchors.verticalCenter: parent.verticalCenter
                hint: Texts.t("app.messages.search")
                fieldKey: "messages-search"
                clearTooltip: Texts.t("app.messages.search_clear")
                Component.onCompleted: text = root.hub.query
                onChanged: (text) => root.hub.query = text
                Keys.onDownPressed: root.enterList()
            }
            TarnIconButton {
                id: newButton
                objectName: "messages-new"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.plus
                tooltip: Texts.t("app.chat.new")
                onClicked: root.newConversation()
            }
        }
        Item {
            width: parent.width
            height: 48
            Flickable {
                objectName: "messages-filter"
                anchors { left: parent.left; right: menu.left; top: parent.top; bottom: parent.bottom }
                contentWidth: chips.width
                clip: true
                flickableDirection: Flickable.HorizontalFlick
                Row {
                    id: chips
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Repeater {
                        model: root.chipFilters
                        delegate: TarnFilterChip {
                            required property string modelData
                            objectName: "messages-filter-" + modelData
                            label: root.filterLabel(modelData)
                            selected: root.hub.effectiveFilter === modelData
                            onChanged: root.hub.setFilter(modelData)
                        }
                    }
                }
            }
            MenuButton {
                id: menu
                objectName: "messages-menu"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                tooltip: Texts.t("app.messages_head.menu")
                items: root.menuItems
                onChosen: (value) => root.runMenu(value)
            }
        }
        // The error view below stands for every notice when nothing could be listed.
        Repeater {
            model: root.hub.sources.allFailed ? null : root.hub.sources.notices
            delegate: TarnNotice {
                id: notice
                required property string noticeSource
                required property string noticeKey
                required property string noticeAction
                objectName: "messages-unavailable-" + noticeSource
                width: head.width
                tone: "warning"
                message: Texts.t(noticeKey)
                // The notice's action sits under its text, inside the banner.
                readonly property string actionKind: noticeAction
                height: implicitHeight + (actionKind !== "" ? noticeButton.height + 4 : 0)
                TarnButton {
                    id: noticeButton
                    visible: notice.actionKind !== ""
                    x: 42
                    y: notice.implicitHeight - 8
                    objectName: notice.actionKind === "retry" ? "messages-retry-" + notice.noticeSource : "messages-sign-in-team"
                    variant: "secondary"
                    size: "small"
                    label: notice.actionKind === "retry" ? Texts.t("app.hub.retry") : Texts.t("app.session.sign_in")
                    onClicked: {
                        if (notice.actionKind === "retry") root.hub.sources.retry(notice.noticeSource)
                        else ShellServices.signOut()
                    }
                }
            }
        }
        TarnLabel {
            objectName: "messages-texts-note"
            visible: root.hub.effectiveFilter === "texts" && root.hub.sources.textsNote
            width: parent.width
            wrapMode: Text.WordWrap
            text: Texts.t("app.messages.texts_note")
            color: TarnTokens.textSecondary
        }
    }

    TarnSkeletonList {
        objectName: "messages-skeleton"
        anchors { top: head.bottom; topMargin: 8; left: parent.left; right: parent.right }
        height: 7 * 64
        rowCount: 7
        visible: root.hub.sources.loading && !root.hub.sources.allFailed
        semanticsLabel: Texts.t("app.polish.loading")
    }
    TarnErrorPanel {
        objectName: "messages-error"
        anchors { top: head.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        visible: root.hub.sources.allFailed
        message: Texts.t("app.polish.failed_messages")
        canRetry: true
        retryLabel: Texts.t("app.hub.retry")
        retryKey: "messages-error-retry"
        onRetry: root.hub.sources.refresh()
    }
    TarnEmptyState {
        objectName: "messages-empty"
        anchors { top: head.bottom; topMargin: 24; left: parent.left; right: parent.right }
        visible: !root.hub.sources.loading && !root.hub.sources.allFailed && root.hub.listedCount === 0 && !root.hub.hitsShown
        icon: TarnIcons.message
        title: Texts.t(root.hub.emptyKey)
    }

    ListView {
        id: list
        objectName: "messages-list"
        anchors { top: head.bottom; topMargin: 4; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        visible: !root.hub.sources.loading && !root.hub.sources.allFailed && (root.hub.count > 0 || root.hub.hitsShown)
        model: root.hub.rows
        activeFocusOnTab: true
        keyNavigationEnabled: true
        currentIndex: -1
        reuseItems: true
        Keys.onReturnPressed: root.openAt(currentIndex)
        Keys.onEnterPressed: root.openAt(currentIndex)
        // The menu key (or Shift+F10) opens the current room's menu: its swipe actions by keyboard.
        Keys.onPressed: (e) => {
            if (e.key !== Qt.Key_Menu && !(e.key === Qt.Key_F10 && (e.modifiers & Qt.ShiftModifier))) return
            const roomId = root.hub.routes.roomIdAt(currentIndex)
            if (roomId === "") return
            e.accepted = true
            root.hub.navigation.openRoomSheet("menu", roomId)
        }
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
        // Room under the last row for the "older" button, which scrolls with the rows.
        bottomMargin: (root.hub.sources.hasMore ? 56 : 8) + (hitsSection.visible ? hitsSection.implicitHeight : 0)
        TarnButton {
            objectName: "messages-more"
            parent: list.contentItem
            x: (list.width - width) / 2
            y: list.originY + list.contentHeight + (56 - height) / 2
            visible: root.hub.sources.hasMore
            variant: "secondary"
            size: "small"
            loading: root.hub.sources.loadingOlder
            label: Texts.t("app.messages.older")
            onClicked: root.hub.sources.loadOlder()
        }
        // The messages found for the search, below the chats (and the "older" button).
        Column {
            id: hitsSection
            objectName: "messages-section-messages"
            parent: list.contentItem
            y: list.originY + list.contentHeight + (root.hub.sources.hasMore ? 56 : 8)
            width: list.width
            visible: root.hub.hitsShown
            leftPadding: 16
            rightPadding: 16
            spacing: 4
            readonly property real inner: width - 32
            Item { width: 1; height: root.hub.count > 0 ? 12 : 0 }
            TarnLabel {
                text: Texts.t("app.chat_find.section_messages")
                textStyle: "labelSmall"
                color: TarnTokens.textSecondary
            }
            TarnSpinner {
                objectName: "messages-hits-busy"
                visible: root.hub.hits.busy
                anchors.horizontalCenter: parent.horizontalCenter
            }
            TarnLabel {
                objectName: "messages-hits-failed"
                visible: !root.hub.hits.busy && root.hub.hits.failed
                text: Texts.t("app.chat_find.failed")
                color: TarnTokens.danger
            }
            Repeater {
                model: root.hub.hits.busy || root.hub.hits.failed ? null : root.hub.hits.rows
                delegate: FinderHitRow {
                    width: hitsSection.inner
                    roomText: roomLabelKey !== "" ? Texts.t(roomLabelKey) : roomLabel
                    onTapped: root.openHit(messageId)
                }
            }
            TarnSpinner {
                visible: root.hub.hits.hasMore && !root.hub.hits.busy && root.hub.hits.loadingMore
                anchors.horizontalCenter: parent.horizontalCenter
            }
            TarnButton {
                objectName: "messages-hits-more"
                visible: root.hub.hits.hasMore && !root.hub.hits.busy && !root.hub.hits.loadingMore
                variant: "ghost"
                size: "small"
                label: Texts.t("app.chat_find.more")
                onClicked: root.hub.hits.loadMore()
            }
        }
        delegate: HubRowView {
            width: list.width
            pane: root
            current: ListView.isCurrentItem && list.activeFocus
            onActivated: (index) => { list.currentIndex = index; list.forceActiveFocus(); root.openAt(index) }
            // Photos are asked for as rows come into view, never for the whole list.
            Component.onCompleted: if (peer !== "") root.hub.extras.ensurePhoto(peer)
        }
    }
}
