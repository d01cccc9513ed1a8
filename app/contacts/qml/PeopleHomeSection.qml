import QtQuick
import Tarn

// Home tab "people": the people list beside the contact picked in it.
Item {
    id: section
    property var home: null
    property var tab: ({})
    readonly property int rev: Shell.textRevision

    SplitView {
        objectName: "shell-people-split"
        anchors.fill: parent
        listWidth: 360
        list: unavailable
        emptyIcon: TarnIcons.people
        emptyTitle: Shell.text("app.nav.select_contact", section.rev)
        emptyHint: Shell.text("app.nav.select_contact_hint", section.rev)
    }
    Component {
        id: unavailable
        HomeSectionUnavailable { tab: section.tab }
    }
}
