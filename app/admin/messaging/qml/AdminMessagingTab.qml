pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The messaging tab: SMS numbers, usage, caps and eSIM pack orders, each in its own card, in one
// scrolling list with pull to refresh (F5, Ctrl+R). Read only.
Item {
    id: page
    objectName: "admin-sms-page"

    AdminMessagingScreenState {
        id: st
        objectName: "admin-sms-state"
        onRefreshed: pull.done()
    }
    Component.onCompleted: st.start(Qt.locale().name)

    Flickable {
        id: list
        objectName: "admin-sms-list"
        anchors.fill: parent
        contentHeight: column.height + 24
        clip: true
        Accessible.role: Accessible.List
        Accessible.name: ShellServices.text("app.admin.tab_sms", ShellServices.textRevision)
        Column {
            id: column
            x: 12; y: 12
            width: Math.min(list.width - 24, 720)
            spacing: 12
            Repeater {
                model: st.sections
                delegate: StatusSectionCard {
                    required section
                    width: column.width
                }
            }
        }
    }
    TarnRefreshable {
        id: pull
        anchors.fill: parent
        flickable: list
        onRefresh: st.refresh()
    }
}
