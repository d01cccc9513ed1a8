pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contacts
import Tarn.Design
import Tarn.Registry

// The contacts of one book (company phonebook or my contacts) that match the people search,
// in letter groups on one card: a row per contact opens it in its own book; the add button
// creates one in this book. Pulled down (or F5, Ctrl+R), the book is read again in place.
Item {
    id: root
    objectName: "contacts-book-pane"
    property string book: "company"
    property string query: ""
    // On screen (the book segments); shown again after a minute or more, the book is read again.
    property bool shown: true
    // The split id of the contact shown beside the list ("" when none).
    property string selectedId: ""
    // A row asks for its contact; the list's owner shows it beside the list or as its own page.
    signal contactOpened(string book, string contactId)
    // Pulled to refresh: the owner reads the colleagues' presence again beside the book.
    signal refreshStarted()

    ContactBookListState {
        id: books
        book: root.book
        query: root.query
        hits: external.rows
        shown: root.shown
    }
    // The integrations' hits for the search, in the letter groups with the contacts.
    ExternalContactsState {
        id: external
        query: root.query
    }
    // A row's number blocked from its quick actions, in the blocklist's own sheet.
    ContactBlockSheetSlot {
        id: blockSheet
        onBlocked: root.toast(Texts.t("app.blocklist.added"), false)
    }
    // The presence of the colleague whose extension a contact's number is.
    ContactExtrasState { id: marks }
    ColleagueActions { id: dialling }
    Component.onCompleted: {
        books.start()
        quick.start()
        marks.start()
    }

    // A text to a row's phone: the SMS feature's sheet, which opens the thread it went into.
    function textTo(number) {
        smsSheet.active = true
        if (root.smsSheetItem) root.smsSheetItem.openFor(number, "", "", root)
    }
    // Typed loosely: the sheet comes from the SMS feature, which this list does not import.
    readonly property var smsSheetItem: smsSheet.item
    Loader {
        id: smsSheet
        active: false
        source: marks.smsSheet
    }
    // The quick actions of a row: call, text, open, star, block (long press, or the menu key on a row).
    ContactQuickActions {
        id: quick
        onStarResult: (textKey, name, failed) => root.toast(Texts.t(textKey, { name: name }), failed)
    }
    function toast(message, failed) {
        TarnItems.showToast(root.parent, message, { kind: failed ? "error" : "info" })
    }
    function openContact(book, contactId) { root.contactOpened(book, contactId) }
    function openQuick(book, contactId, name, phone) {
        quickSheet.book = book
        quickSheet.contactId = contactId
        quickSheet.phone = phone
        quickSheet.name = name
        quickSheet.entries = quick.actionsFor(book, contactId, phone)
        quickSheet.open()
    }
    // A row from the state (its book, contactId, displayName and phone): opened, or its quick actions.
    function runRow(r, menu) {
        if (!r.contactId) return
        if (menu) root.openQuick(r.book, r.contactId, r.displayName, r.phone)
        else root.openContact(r.book, r.contactId)
    }
    function runQuick(action) {
        const s = quickSheet
        s.close()
        if (action === "call") quick.call(s.phone)
        else if (action === "message") root.textTo(s.phone)
        else if (action === "open") root.openContact(s.book, s.contactId)
        else if (action === "favourite") quick.toggleStar(s.contactId, s.name)
        else if (action === "block") blockSheet.block(s.phone)
    }
    PeopleSheet {
        id: quickSheet
        objectName: "contact-quick-sheet"
        property string book: ""
        property string contactId: ""
        property string phone: ""
        property string name: ""
        property var entries: []
        title: quickSheet.name
        closeTooltip: Texts.t("app.common.close")
        Repeater {
            model: quickSheet.entries
            delegate: TarnListTile {
                id: entry
                required property var modelData
                required property int index
                objectName: entry.modelData.key
                width: parent ? parent.width : 0
                tappable: true
                focus: entry.index === 0
                title: Texts.t(entry.modelData.labelKey, { name: quickSheet.name })
                leading: Component {
                    TarnIcon {
                        size: 20
                        color: TarnTokens.textSecondary
                        code: entry.modelData.action === "call" ? TarnIcons.phone
                              : entry.modelData.action === "message" ? TarnIcons.message
                              : entry.modelData.action === "open" ? TarnIcons.people
                              : entry.modelData.action === "block" ? TarnIcons.phoneOff : TarnIcons.star
                    }
                }
                onTapped: root.runQuick(entry.modelData.action)
            }
        }
    }

    TarnButton {
        id: addButton
        objectName: "contact-add"
        x: 16
        width: parent.width - 32
        variant: "secondary"
        icon: TarnIcons.plus
        label: Texts.t("app.contacts.add")
        onClicked: ShellServices.push("/contacts/" + books.newContactBook + "/new")
    }
    // The computer's address book in my contacts: asked for, refused or not there at all.
    TarnCard {
        id: deviceCard
        objectName: "contacts-device-notice"
        anchors { top: addButton.bottom; topMargin: visible ? 8 : 0; left: parent.left; right: parent.right; leftMargin: 16; rightMargin: 16 }
        visible: books.device.notice !== ""
        height: visible ? implicitHeight : 0
        Column {
            width: parent.width
            spacing: 8
            TarnLabel {
                objectName: "contacts-device-text"
                width: parent.width
                wrapMode: Text.Wrap
                text: Texts.t(books.device.notice === "denied" ? "app.people.device.denied_line"
                              : books.device.notice === "missing" ? "app.people.device.missing"
                              : "app.people.device.line")
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            TarnButton {
                objectName: books.device.notice === "denied" ? "contacts-device-settings" : "contacts-device-allow"
                visible: books.device.notice === "ask" || books.device.notice === "denied"
                variant: "secondary"
                label: Texts.t(books.device.notice === "denied" ? "app.contacts.device.settings"
                               : "app.contacts.device.allow")
                onClicked: {
                    if (books.device.notice === "denied") books.device.openSettings()
                    else books.device.requestAccess()
                }
            }
        }
    }
    TarnSpinner {
        objectName: "contacts-device-loading"
        anchors { top: deviceCard.bottom; topMargin: 16; horizontalCenter: parent.horizontalCenter }
        width: 20
        height: 20
        visible: books.device.loading
    }
    TarnErrorPanel {
        objectName: "contacts-device-error"
        anchors { top: deviceCard.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        visible: books.device.failed && !books.device.loading
        message: Texts.t("app.polish.failed_people")
        canRetry: true
        retryLabel: Texts.t("app.polish.retry")
        retryKey: "contacts-device-retry"
        onRetry: books.device.load()
    }
    TarnSkeletonList {
        objectName: "people-skeleton"
        anchors { top: deviceCard.bottom; topMargin: 8; left: parent.left; right: parent.right }
        height: 7 * 64
        rowCount: 7
        visible: books.loading && books.count === 0
        semanticsLabel: Texts.t("app.polish.loading")
    }
    TarnErrorPanel {
        objectName: "contacts-error"
        anchors { top: deviceCard.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        visible: books.errorKey !== "" && books.count === 0 && !books.device.loading && !books.device.failed
        message: Texts.t(books.errorKey)
        canRetry: true
        retryLabel: Texts.t("app.polish.retry")
        retryKey: "contacts-retry"
        onRetry: books.refresh()
    }
    TarnEmptyState {
        id: emptyState
        objectName: "contacts-empty"
        anchors { top: deviceCard.bottom; topMargin: 24; left: parent.left; right: parent.right }
        visible: !books.loading && books.errorKey === "" && books.count === 0 && !books.device.loading
                 && !books.device.failed
        icon: TarnIcons.people
        title: Texts.t(root.query.trim() !== "" ? "app.contacts.empty_search"
                      : root.book === "personal" ? "app.contacts.empty_mine" : "app.contacts.empty_company")
    }
    ExternalContactsSection {
        anchors { top: emptyState.bottom; left: parent.left; right: parent.right }
        active: emptyState.visible
        query: root.query
    }
    ListView {
        id: list
        objectName: "contacts-book"
        anchors { top: deviceCard.bottom; topMargin: 8; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        visible: books.count > 0 && !books.device.loading
        model: books.rows
        activeFocusOnTab: true
        keyNavigationEnabled: true
        currentIndex: -1
        onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
        Keys.onReturnPressed: list.activateCurrent()
        Keys.onEnterPressed: list.activateCurrent()
        Keys.onMenuPressed: list.menuOfCurrent()
        function activateCurrent() { root.runRow(books.rowAt(list.currentIndex), false) }
        function menuOfCurrent() { root.runRow(books.rowAt(list.currentIndex), true) }
        Keys.onPressed: (e) => {
            if (e.key === Qt.Key_F10 && (e.modifiers & Qt.ShiftModifier) && currentItem) {
                e.accepted = true
                list.menuOfCurrent()
            }
        }
        // Below the rows, scrolling with them (a footer of a bound file is never built in Qt 6.4).
        bottomMargin: bookFooter.height
        Column {
            id: bookFooter
            parent: list.contentItem
            y: list.originY + list.contentHeight
            width: list.width
        Item {
            width: list.width
            height: books.hasMore ? 64 : 0
            TarnButton {
                objectName: "contacts-more"
                anchors.centerIn: parent
                visible: books.hasMore && !books.loadingMore
                variant: "secondary"
                label: Texts.t("app.contacts.load_more")
                onClicked: books.loadMore()
            }
            TarnSpinner { anchors.centerIn: parent; visible: books.loadingMore }
        }
        // The computer's address book entries that match the search (outside my contacts).
        TarnSection {
            objectName: "contacts-phone-matches"
            x: 8
            width: list.width - 16
            visible: books.device.matchCount > 0
            height: visible ? implicitHeight : 0
            header: Texts.t("app.people.phone_contacts")
            Repeater {
                model: books.device.matches
                delegate: TarnListTile {
                    id: match
                    required property int index
                    required property string book
                    required property string contactId
                    required property string displayName
                    required property string details
                    required property string phone
                    objectName: "contact-" + match.book + "-" + match.contactId
                    width: parent ? parent.width : 0
                    tappable: true
                    title: match.displayName
                    subtitle: match.details
                    leading: Component { TarnAvatar { size: 40; name: match.displayName } }
                    trailing: Component {
                        TarnIconButton {
                            objectName: "contact-row-call-" + match.contactId
                            visible: match.phone !== ""
                            icon: TarnIcons.phone
                            tooltip: Texts.t("app.contacts.call") + " " + match.displayName
                            onClicked: dialling.call(match.phone, false)
                        }
                    }
                    onTapped: root.runRow(books.device.matchAt(match.index), false)
                    onLongPressed: root.runRow(books.device.matchAt(match.index), true)
                }
            }
        }
        ExternalContactsSection {
            width: list.width
            active: list.visible
            showHits: false
            listHasHits: true
            query: root.query
        }
        }
        // The card under the rows: it spans what the list has laid out.
        Rectangle {
            objectName: "contacts-book-card"
            parent: list.contentItem
            z: -1
            x: 8
            y: list.originY
            width: list.width - 16
            height: list.contentHeight
            radius: 16
            color: TarnTokens.surface
            border.width: 0.5
            border.color: TarnTokens.border
        }
        delegate: BookRow {
            id: bookRow
            width: list.width
            presence: bookRow.book !== "device" && marks.revision >= 0 ? marks.dotOf(bookRow.phone, bookRow.mobile) : ""
            selected: bookRow.rowKey === root.selectedId
            current: bookRow.ListView.isCurrentItem && list.activeFocus
            onOpened: { list.currentIndex = bookRow.index; root.runRow(books.rowAt(bookRow.index), false) }
            onMenuAsked: { list.currentIndex = bookRow.index; root.runRow(books.rowAt(bookRow.index), true) }
            onCallAsked: {
                if (bookRow.hit) external.call(bookRow.hitKey)
                else dialling.call(bookRow.phone, false)
            }
        }
    }
    TarnRefreshable {
        id: pull
        objectName: "contacts-refresh"
        anchors.fill: list
        visible: list.visible
        flickable: list
        onRefresh: {
            books.reload()
            root.refreshStarted()
        }
    }
    Connections {
        target: books
        function onRefreshed(ok) {
            pull.done()
            if (!ok) root.toast(Texts.t("app.team.refresh_failed"), true)
        }
    }
    // One contact of the list, with its letter above it when it starts a group; the other rows
    // have a thin line above them.
    component BookRow: Item {
        id: row
        required property int index
        required property string rowKey
        required property string kind
        required property string hitKey
        required property string source
        required property string book
        required property string contactId
        required property string displayName
        required property string details
        required property string phone
        required property string mobile
        required property string letter
        required property bool letterStart
        // An integration's hit: its call button only (its avatar opens a colleague or contact
        // with its number).
        readonly property bool hit: row.kind === "external"
        property string presence: ""
        property bool selected: false
        property bool current: false
        signal opened()
        signal menuAsked()
        signal callAsked()
        height: heading.height + tile.height
        Item {
            id: heading
            width: parent.width
            height: row.letterStart ? 36 : 0
            visible: row.letterStart
            TarnSectionHeading {
                objectName: "contacts-letter-" + row.letter
                x: 24
                width: parent.width - 48
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                text: row.letter
            }
        }
        Rectangle {
            visible: !row.letterStart
            x: 72
            width: parent.width - 88
            height: 0.5
            color: TarnTokens.border
        }
        TarnListTile {
            id: tile
            objectName: row.hit ? "contact-external-" + row.source + "-" + row.contactId
                                : "contact-" + row.book + "-" + row.contactId
            y: heading.height
            x: 8
            width: parent.width - 16
            tappable: !row.hit
            title: row.displayName
            subtitle: row.details
            chevron: !row.hit && row.phone === ""
            leading: row.hit ? hitAvatar : contactAvatar
            Component {
                id: contactAvatar
                TarnAvatar {
                    objectName: "contact-avatar-" + row.contactId
                    size: 40
                    name: row.displayName
                    presence: row.presence
                }
            }
            Component {
                id: hitAvatar
                PersonLinkArea {
                    objectName: "contact-external-link-" + row.contactId
                    width: 40
                    height: 40
                    number: row.phone
                    name: row.displayName
                    TarnAvatar { size: 40; name: row.displayName }
                }
            }
            trailing: Component {
                TarnIconButton {
                    objectName: (row.hit ? "contact-external-call-" : "contact-row-call-") + row.contactId
                    visible: row.phone !== ""
                    icon: TarnIcons.phone
                    hasColour: row.hit
                    colour: TarnTokens.success
                    tooltip: Texts.t("app.contacts.call") + " " + row.displayName
                    onClicked: row.callAsked()
                }
            }
            Rectangle {
                anchors.fill: parent
                z: -1
                visible: row.selected
                color: TarnTokens.accentSubtle
                radius: 10
            }
            Rectangle {
                anchors.fill: parent
                visible: row.current
                color: "transparent"
                border.width: 2
                border.color: TarnTokens.accent
                radius: 10
            }
            onTapped: row.opened()
            onLongPressed: row.menuAsked()
        }
    }
}
