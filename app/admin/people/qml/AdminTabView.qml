import QtQuick
import Tarn.Design
import Tarn.Registry

// The page of the tab the console shows, under its page key ("admin-view-<tab>"); a tab whose
// page is not in this build says so.
Item {
    id: view
    property string tab: ""
    property string pageKey: ""
    property string title: ""
    readonly property int rev: ShellServices.textRevision
    // The desk-phones tab is the LAN phones page another feature brings.
    readonly property string deskPhonesPage: ShellServices.featurePage("admin-desk-phones")
    // The copilot tab is the administrator's copilot the AI feature brings.
    readonly property string copilotPage: ShellServices.featurePage("admin-copilot")
    readonly property var built: (view.deskPhonesPage !== "" ? ["deskPhones"] : []).concat(
        view.copilotPage !== "" ? ["copilot"] : []).concat([
        "alerts", "users", "phoneSetup", "queues", "hours", "forwarding", "audit", "history", "online", "calls",
        "updates", "devices", "status", "blocklist", "ivr", "media", "sms"])
    objectName: view.pageKey
    Loader {
        anchors.fill: parent
        active: view.tab === "alerts"
        sourceComponent: AdminAlertsPage {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "users"
        sourceComponent: AdminUsersPage {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "phoneSetup"
        sourceComponent: AdminUsersPage { phoneSetup: true }
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "devices"
        sourceComponent: AdminExtensionSearchPage {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "status"
        sourceComponent: AdminSystemStatusPage {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "forwarding"
        sourceComponent: ForwardingConsoleTab {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "hours"
        sourceComponent: HoursConsoleTab {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "blocklist"
        sourceComponent: BlocklistConsoleTab {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "ivr"
        sourceComponent: IvrConsoleTab {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "media"
        sourceComponent: MediaConsoleTab {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "queues"
        sourceComponent: QueuesConsoleTab {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "audit"
        sourceComponent: AdminAuditPage {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "history"
        sourceComponent: AdminHistoryPage {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "online"
        sourceComponent: AdminOnlinePage {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "calls"
        sourceComponent: AdminLiveCallsPage {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "updates"
        sourceComponent: AdminUpdatesPage {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "sms"
        sourceComponent: AdminMessagingTab {}
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "deskPhones" && view.deskPhonesPage !== ""
        source: view.deskPhonesPage
    }
    Loader {
        anchors.fill: parent
        active: view.tab === "copilot" && view.copilotPage !== ""
        source: view.copilotPage
    }
    TarnEmptyState {
        visible: view.tab !== "" && view.built.indexOf(view.tab) < 0
        width: parent.width; height: 320
        titleKey: "admin-page-unavailable"
        title: ShellServices.text("app.admin.page_unavailable", view.rev)
        message: view.title
    }
}
