pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contacts
import Tarn.Design
import Tarn.Registry

// The colleague list of the people tab: search, notices, and one row per colleague with the
// presence mark and a star. Up and Down move through the rows, Enter opens the person.
Rectangle {
    id: root
    objectName: "people-list-pane"
    color: TarnTokens.background
    property var state_: null
    property string selectedId: ""
    signal open(string userId)
    // A stored contact asked for from its row or its favourite tile.
    signal contactOpened(string book, string contactId)
    readonly property bool team: state_.segment === "team"
    // A colleague's calls and chat from their row.
    ColleagueActions {
        id: actions
        onNotice: (key) => TarnItems.showToast(root.parent, Texts.t(key), {})
        onRoomOpened: (roomId) => ShellServices.push("/chat/" + encodeURIComponent(roomId))
        Component.onCompleted: actions.start()
    }
    // The quick actions of a colleague's row (long press, right click, or the menu key).
    function colleagueMenu(c) {
        if (!c.userId || c.userId === actions.meId) return
        const call = { value: "call", label: Texts.t("app.people.call", { name: c.name }), icon: TarnIcons.phone, key: "team-quick-call-" + c.userId }
        const message = { value: "message", label: Texts.t("app.people.message", { name: c.name }), icon: TarnIcons.message, key: "team-quick-message-" + c.userId }
        const open = { value: "open", label: Texts.t("app.people.open_person", { name: c.name }), icon: TarnIcons.people, key: "team-quick-open-" + c.userId }
        const star = { value: "favourite", label: Texts.t(c.starred ? "app.nav.unfavourite" : "app.nav.favourite"), icon: TarnIcons.star, key: "team-quick-fav-" + c.userId }
        const items = actions.chatAvailable ? [call, message, open, star] : [call, open, star]
        ShellServices.sheets.showAdaptiveSheet({ title: c.name, items: items }, function (chosen) {
            if (chosen === "call") actions.call(c.extension, false)
            else if (chosen === "message") actions.message(c.userId)
            else if (chosen === "open") root.open(c.userId)
            else if (chosen === "favourite") root.state_.toggleStar(c.userId)
        })
    }
    function enterList() {
        if (list.count === 0) return
        list.forceActiveFocus()
        if (list.currentIndex < 0) list.currentIndex = 0
    }

    Column {
        id: head
        x: 16
        y: 8
        width: root.width - 32
        spacing: 8
        Row {
            width: parent.width
            spacing: 8
            TarnSearchInput {
                id: search
                width: parent.width - 56
                hint: Texts.t("app.people.search")
                fieldKey: "contacts-search"
                clearTooltip: Texts.t("app.settings.clear")
                // Built anew with the layout: it shows the kept search.
                Component.onCompleted: text = root.state_.query
                Connections {
                    target: root.state_
                    function onQueryChanged() { if (search.text !== root.state_.query) search.text = root.state_.query }
                }
                onChanged: (text) => root.state_.query = text
                // From the field straight into the rows (the field's own clear button stays reachable by pointer).
                Keys.onDownPressed: root.enterList()
                Keys.onTabPressed: root.state_.segment === "team" ? root.enterList() : segments.forceActiveFocus(Qt.TabFocusReason)
            }
            // The user's own status: its ring, and the way to the status panel.
            Item {
                id: me
                objectName: "people-my-status"
                width: 48; height: 48
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: Texts.t("app.team.my_status")
                Accessible.onPressAction: ShellServices.push("/settings/my-status")
                Keys.onPressed: (e) => { if (TarnFocus.activates(e.key)) { e.accepted = true; ShellServices.push("/settings/my-status") } }
                // The same name and picture as the header's own avatar.
                MyProfileHeaderState { id: myHeader }
                Component.onCompleted: myHeader.start()
                TarnAvatar {
                    objectName: "people-my-avatar"
                    anchors.centerIn: parent
                    size: 40
                    name: myHeader.name !== "" ? myHeader.name : ShellServices.loginName
                    image: myHeader.photo
                    presence: root.state_.myPresence
                }
                TarnFocusRing { radius: height / 2 }
                MouseArea { anchors.fill: parent; onClicked: ShellServices.push("/settings/my-status") }
            }
        }
        TarnSegmented {
            id: segments
            objectName: "contacts-books"
            width: parent.width
            options: [
                { key: "contacts-team", value: "team", label: Texts.t("app.people.seg.colleagues") },
                { key: "contacts-book-company", value: "company", label: Texts.t("app.people.seg.company") },
                { key: "contacts-book-personal", value: "personal", label: Texts.t("app.people.seg.mine") }
            ]
            selected: root.state_.segment
            onChanged: (value) => root.state_.segment = value
        }
        FavouritesRow {
            id: favouritesRow
            width: parent.width
            visible: root.team && root.state_.query.trim() === "" && favouritesRow.count > 0
            onColleagueOpened: (userId) => root.open(userId)
            onContactOpened: (book, contactId) => root.contactOpened(book, contactId)
            onNumberDialled: (number) => actions.call(number, false)
            onLeaveForward: root.enterList()
        }
        TarnNotice {
            objectName: "team-live-off"
            width: parent.width
            visible: root.team && root.state_.liveOff && !root.state_.loading
            message: Texts.t("app.team.live_off")
        }
        TarnNotice {
            objectName: "team-presence-truncated"
            width: parent.width
            visible: root.state_.presenceTruncated
            tone: "warning"
            message: Texts.t("app.team.presence_truncated")
        }
        TarnNotice {
            objectName: "team-directory-incomplete"
            width: parent.width
            visible: root.state_.directoryIncomplete
            tone: "warning"
            message: Texts.t("app.team.directory_incomplete")
        }
        TarnNotice {
            objectName: "team-favourites-error"
            width: parent.width
            visible: root.state_.favouritesErrorKey !== ""
            tone: "warning"
            message: root.state_.favouritesErrorKey !== "" ? Texts.t(root.state_.favouritesErrorKey) : ""
        }
    }

    TarnSkeletonList {
        objectName: "people-skeleton"
        anchors { top: head.bottom; topMargin: 8; left: parent.left; right: parent.right }
        height: 7 * 64
        rowCount: 7
        visible: root.team && root.state_.loading
        semanticsLabel: Texts.t("app.polish.loading")
    }
    TarnErrorPanel {
        objectName: "people-error"
        anchors { top: head.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        visible: root.team && root.state_.errorKey !== ""
        message: root.state_.errorKey !== "" ? Texts.t(root.state_.errorKey) : ""
        canRetry: true
        retryLabel: Texts.t("app.polish.retry")
        retryKey: "people-retry"
        onRetry: root.state_.reload()
    }
    TarnEmptyState {
        id: emptyState
        objectName: "people-empty"
        anchors { top: head.bottom; topMargin: 24; left: parent.left; right: parent.right }
        visible: root.team && !root.state_.loading && root.state_.errorKey === "" && root.state_.count === 0
        icon: TarnIcons.people
        title: Texts.t(root.state_.query.trim() !== "" ? "app.contacts.empty_search" : "app.contacts.empty_company")
    }
    // Nobody in the directory matches: the integrations' hits follow the empty state.
    ExternalContactsSection {
        anchors { top: emptyState.bottom; left: parent.left; right: parent.right }
        active: emptyState.visible
        query: root.state_.query
    }

    ListView {
        id: list
        objectName: "people-list"
        anchors { top: head.bottom; topMargin: 8; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        visible: root.team && !root.state_.loading && root.state_.count > 0
        model: root.state_.rows
        activeFocusOnTab: true
        keyNavigationEnabled: true
        currentIndex: -1
        Keys.onReturnPressed: root.open(root.state_.userIdAt(list.currentIndex))
        Keys.onEnterPressed: root.open(root.state_.userIdAt(list.currentIndex))
        Keys.onSpacePressed: root.state_.toggleStar(root.state_.userIdAt(list.currentIndex))
        Keys.onPressed: (e) => {
            if (e.key === Qt.Key_Menu || (e.key === Qt.Key_F10 && (e.modifiers & Qt.ShiftModifier))) {
                e.accepted = true
                root.colleagueMenu(root.state_.colleagueAt(list.currentIndex))
            }
        }
        onActiveFocusChanged: if (list.activeFocus && list.currentIndex < 0 && list.count > 0) list.currentIndex = 0
        // Below the rows, scrolling with them (a footer of a bound file is never built in Qt 6.4).
        bottomMargin: peopleFooter.height
        ExternalContactsSection {
            id: peopleFooter
            parent: list.contentItem
            y: list.originY + list.contentHeight
            width: list.width
            active: list.visible
            listHasHits: true
            query: root.state_.query
        }
        delegate: Item {
            id: row
            required property int index
            required property string userId
            required property string group
            required property bool groupStart
            required property string name
            required property string extension
            required property string jobTitle
            required property string dot
            required property string presence
            required property bool onCall
            required property string note
            required property bool starred
            required property string photo
            required property bool mobileAvailable
            required property string statusEmoji
            required property string statusNote
            objectName: "team-row-" + row.userId
            Component.onCompleted: root.state_.ensurePhoto(row.userId)
            width: list.width
            height: heading.height + 64
            readonly property bool current: ListView.isCurrentItem && list.activeFocus
            // Shown beside the list: the split view names a colleague's page "team:" + id.
            readonly property bool chosen: root.selectedId === "team:" + row.userId
            readonly property bool mine: actions.meId !== "" && row.userId === actions.meId
            // The group's heading sits on its first row, so it follows each change of presence.
            Item {
                id: heading
                width: parent.width
                height: row.groupStart ? 32 : 0
                visible: row.groupStart
                TarnSectionHeading {
                    objectName: "team-group-" + row.group
                    x: 16
                    width: parent.width - 32
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.t("app.people.group." + row.group)
                }
            }
            Item {
                id: body
                y: heading.height
                width: parent.width
                height: 64
                // A screen reader reads the row as it is seen (name, extension, presence, note)
                // and opens the colleague's page from it.
                Accessible.role: Accessible.ListItem
                Accessible.name: statusLine.text !== "" ? row.name + ", " + statusLine.text.split(" · ").join(", ") : row.name
                Accessible.selectable: true
                Accessible.selected: row.chosen
                Accessible.onPressAction: root.open(row.userId)
            Rectangle {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                radius: 10
                color: row.chosen ? TarnTokens.accentSubtle
                       : row.current ? TarnTokens.fillHover : "transparent"
                border.width: row.current ? 2 : 0
                border.color: TarnTokens.accent
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: (m) => {
                    list.currentIndex = row.index
                    list.forceActiveFocus()
                    if (m.button === Qt.RightButton) root.colleagueMenu(root.state_.colleagueAt(row.index))
                    else root.open(row.userId)
                }
                onPressAndHold: root.colleagueMenu(root.state_.colleagueAt(row.index))
            }
            StatusEmojiAvatar {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                userId: row.userId
                emoji: row.statusEmoji
                note: row.statusNote
                TarnAvatar {
                    objectName: "team-avatar-" + row.userId
                    size: 40
                    name: row.name
                    presence: row.dot
                    image: row.photo
                }
            }
            Column {
                x: 68
                width: body.width - 68 - (row.mine ? 56 : row.mobileAvailable ? 160 : 144)
                anchors.verticalCenter: parent.verticalCenter
                TarnLabel {
                    objectName: "team-name-" + row.userId
                    width: parent.width
                    text: row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    textStyle: "bodyLarge"
                }
                TarnLabel {
                    id: statusLine
                    objectName: "team-status-" + row.userId
                    width: parent.width
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                    text: {
                        const parts = [row.extension]
                        if (row.onCall) parts.push(Texts.t("app.presence.on_call"))
                        else if (row.presence !== "") parts.push(Texts.t("app.presence." + row.presence))
                        if (row.note !== "") parts.push(row.note)
                        return parts.join(" · ")
                    }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 56
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.mine
                spacing: 0
                MobileAvailableBadge {
                    objectName: "team-mobile-" + row.userId
                    visible: row.mobileAvailable
                    anchors.verticalCenter: parent.verticalCenter
                }
                TarnIconButton {
                    objectName: "team-message-" + row.userId
                    visible: actions.chatAvailable
                    icon: TarnIcons.message
                    tooltip: Texts.t("app.people.message", { name: row.name })
                    onClicked: actions.message(row.userId)
                }
                TarnIconButton {
                    objectName: "team-call-" + row.userId
                    visible: row.extension !== ""
                    icon: TarnIcons.phone
                    hasColour: true
                    colour: TarnTokens.success
                    tooltip: Texts.t("app.people.call", { name: row.name })
                    onClicked: actions.call(row.extension, false)
                }
            }
            TarnIconButton {
                objectName: "team-star-" + row.userId
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.star
                filled: row.starred
                selected: row.starred
                tooltip: Texts.t(row.starred ? "app.nav.unfavourite" : "app.nav.favourite")
                onClicked: root.state_.toggleStar(row.userId)
            }
            }
        }
    }

    // Pulled down (or F5), the colleagues and their presence are read again.
    TarnRefreshable {
        id: pull
        objectName: "contacts-refresh"
        anchors.fill: list
        visible: list.visible
        flickable: list
        onRefresh: root.state_.refresh()
    }
    Connections {
        target: root.state_
        function onRefreshed(ok) {
            pull.done()
            if (!ok) TarnItems.showToast(root.parent, Texts.t("app.team.refresh_failed"), { kind: "error" })
        }
    }
    // Built on the first switch to a book and kept while the colleagues are shown, so coming
    // back to the same book shows it as it was without reading it again.
    property bool bookBuilt: false
    onTeamChanged: if (!root.team) root.bookBuilt = true
    TarnPartSlot {
        objectName: "contacts-book-slot"
        anchors { top: head.bottom; topMargin: 8; left: parent.left; right: parent.right; bottom: parent.bottom }
        fillsWidth: true
        fillsHeight: true
        visible: !root.team
        active: !root.team || root.bookBuilt
        sourceComponent: ContactBookList {
            book: root.state_.segment
            query: root.state_.query
            shown: !root.team
            selectedId: root.selectedId
            onContactOpened: (book, contactId) => root.contactOpened(book, contactId)
            onRefreshStarted: root.state_.reload()
        }
    }
}
