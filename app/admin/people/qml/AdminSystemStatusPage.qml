pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// The system status tab: a card per area the caller may see, each loading on its own; pull to
// refresh makes every card anew. Trunks, certificates and backups open a detail list.
Item {
    id: page
    objectName: "admin-status-page"
    readonly property int rev: ShellServices.textRevision
    property var detailRows: null
    property string detailTitle: ""
    property string detailArea: ""
    function t(key, args) { return ShellServices.text(key, page.rev, args === undefined ? {} : args) }
    function openDetail(area, title, rows) {
        page.detailArea = area
        page.detailTitle = title
        page.detailRows = rows
    }

    AdminSystemStatusState {
        id: st
        objectName: "admin-status-state"
    }
    Component.onCompleted: st.start()

    ListView {
        id: list
        objectName: "admin-status-list"
        visible: page.detailRows === null
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        clip: true
        model: st.sections
        Accessible.role: Accessible.List
        Accessible.name: page.t("app.admin.tab_status")
        delegate: AdminStatusSectionCard {
            required property string sectionId
            required property string area
            required property string titleKey
            required property bool companyCerts
            required property bool systemCerts
            width: ListView.view ? ListView.view.width : 0
            cardId: sectionId
            cardArea: area
            title: page.t(titleKey)
            company: companyCerts
            system: systemCerts
            onOpened: (rows) => page.openDetail(area, title, rows)
        }
    }
    TarnRefreshable {
        id: pull
        objectName: "admin-status-refresh"
        visible: page.detailRows === null
        anchors.fill: list
        flickable: list
        onRefresh: {
            st.refresh()
            pull.done()
        }
    }
    AdminStatusDetail {
        anchors.fill: parent
        visible: page.detailRows !== null
        area: page.detailArea
        title: page.detailTitle
        rows: page.detailRows
        onClosed: page.detailRows = null
    }
}
