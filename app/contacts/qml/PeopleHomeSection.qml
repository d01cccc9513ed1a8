pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contacts
import Tarn.Design
import Tarn.Registry

// Home tab "people": the colleague list beside the person opened from it (a page over the list
// when the window is too narrow for both).
Item {
    id: section
    objectName: "people-section"
    property var home: null
    property var tab: ({})

    PeopleScreenState {
        id: people
        // A person link elsewhere opened a colleague while this tab was built.
        onPersonRequested: (userId) => {
            if (split.wide) split.scope.openDetail("team:" + userId, personPage)
        }
    }
    // Started here, so the person kept from before the home screen was laid out anew is known.
    Component.onCompleted: {
        people.start()
        if (people.selectedId !== "" && split.scope) split.scope.openDetail("team:" + people.selectedId, personPage)
    }

    // A section built for a person opened elsewhere is laid out after it starts: the person
    // goes beside the list once there is room.
    Connections {
        target: split
        function onWideChanged() {
            if (split.wide && people.selectedId !== "" && split.selectedId !== "team:" + people.selectedId)
                split.scope.openDetail("team:" + people.selectedId, personPage)
        }
    }

    // The tab's "new contact" action: a contact of the company phonebook while that is shown,
    // else one of my own.
    Connections {
        target: section.home ? section.home.actions : null
        function onChanged() {
            if (section.home.actions.pendingAction === "newContact")
                ShellServices.push("/contacts/" + people.newContactBook + "/new")
        }
    }

    // A stored contact: beside the list when there is room, else its own page.
    property string contactBook: ""
    property string contactId: ""
    function openContact(book, contactId) {
        if (!split.wide) {
            ShellServices.push("/contacts/" + book + "/" + encodeURIComponent(contactId))
            return
        }
        people.closePerson()
        section.contactBook = book
        section.contactId = contactId
        split.scope.openDetail("contact:" + book + ":" + contactId, contactPane)
    }

    function openPerson(userId) {
        if (userId === "") return
        people.openPerson(userId)
        if (split.wide) split.scope.openDetail("team:" + userId, personPage)
    }

    SplitView {
        id: split
        objectName: "shell-people-split"
        anchors.fill: parent
        listWidth: 360
        list: peopleList
        emptyIcon: TarnIcons.people
        emptyTitle: Texts.t("app.nav.select_contact")
        emptyHint: Texts.t("app.nav.select_contact_hint")
    }

    TarnPartSlot {
        objectName: "person-overlay"
        anchors.fill: parent
        fillsWidth: true
        fillsHeight: true
        active: !split.wide && people.selectedId !== ""
        sourceComponent: personPage
    }

    Component {
        id: peopleList
        PeopleList {
            state_: people
            selectedId: split.wide ? split.selectedId : ""
            onOpen: (userId) => section.openPerson(userId)
            onContactOpened: (book, contactId) => section.openContact(book, contactId)
        }
    }
    Component {
        id: contactPane
        ContactDetailPage {
            embedded: true
            book: section.contactBook
            contactId: section.contactId
            onClosed: if (split.scope) split.scope.closeDetail()
        }
    }
    Component {
        id: personPage
        PersonPage {
            state_: people
            embedded: split.wide
            onClosed: {
                people.closePerson()
                if (split.wide) split.scope.closeDetail()
            }
        }
    }
}
