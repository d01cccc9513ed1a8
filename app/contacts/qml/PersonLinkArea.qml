pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contacts
import Tarn.Design
import Tarn.Registry

// A row's picture and name as a link to the person behind it: a click, Return or Space opens
// the colleague (on the people tab) or the saved contact with the row's number; when there is
// nobody, the row's own action runs (`notFound`).
Item {
    id: root
    property string number: ""
    property string userId: ""
    property string name: ""
    default property alias content: holder.data
    signal notFound()

    function activate() { link.open(root.number, root.userId) }

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    activeFocusOnTab: true
    Accessible.role: Accessible.Link
    Accessible.name: Texts.t("app.people.open_person", { name: root.name })
    Accessible.onPressAction: root.activate()
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            root.activate()
        }
    }

    PersonLink {
        id: link
        // The route names the tab: a tab request made from a page over the home screen is
        // taken by the home screen that goes, not the one built anew.
        onOpenColleague: ShellServices.go("/home?tab=people")
        onOpenContact: (location) => ShellServices.push(location)
        onNotFound: root.notFound()
    }
    Item {
        id: holder
        anchors.fill: parent
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activate()
    }
    TarnFocusRing {}
}
