import QtQuick
import Tarn.Contactcentre
import Tarn.Design
import Tarn.Registry

// Route "/supervisor" (?tab=): the console frame in the mode "supervisor" with the panels the
// user's scopes open, or the not-available page. The shown panel is a new view whenever it
// changes (its content key), at most 1100 wide, top centre.
Item {
    id: page
    objectName: "supervisor-console"
    property var route
    readonly property var query: page.route && page.route.query ? page.route.query : ({})
    readonly property int rev: ShellServices.textRevision
    onRevChanged: st.refreshTexts()

    SupervisorConsoleState {
        id: st
        objectName: "supervisor-console-state"
        tab: page.query.tab || ""
        onOpenRingGroupReport: ShellServices.router.push("/supervisor/ring-groups")
    }
    Component.onCompleted: st.start()

    // Pop when there is a page below, else home with the settings above it.
    function leave() {
        if (ShellServices.router.canPop) {
            ShellServices.router.pop()
            return
        }
        ShellServices.router.go("/home")
        ShellServices.router.push("/settings")
    }

    BackShortcut { page: page; taken: frame.drawerOpen; onActivated: page.leave() }

    Item {
        visible: st.phase === "none"
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: TarnTokens.background }
        Item {
            id: bar
            width: parent.width; height: 56
            TarnIconButton {
                objectName: "supervisor-back"
                x: 8; anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.chevronLeft
                tooltip: Texts.t("app.me.back_to_me")
                onClicked: page.leave()
            }
            TarnLabel {
                anchors.centerIn: parent
                text: st.headerTitle
                textStyle: "headline"
            }
            Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
        }
        TarnLabel {
            objectName: "supervisor-not-available"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 48)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: Texts.t("app.supervisor_area.not_available")
            color: TarnTokens.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    ConsoleFrame {
        id: frame
        visible: st.phase === "frame"
        anchors.fill: parent
        mode: "supervisor"
        title: st.title
        headerTitle: st.headerTitle
        headerSubtitle: st.headerSubtitle
        headerRole: st.headerRole
        headerUserId: st.headerUserId
        navModel: st.nav
        menuQuery: st.menuQuery
        menuNoMatch: st.menuNoMatch
        backLabel: Texts.t("app.me.back_to_me")
        onMenuQueryEdited: (q) => st.menuQuery = q
        onSelected: (id) => st.select(id)
        onBack: page.leave()
    }

    Loader {
        id: content
        readonly property Item area: frame.contentArea
        visible: st.phase === "frame"
        x: area.x + Math.max(0, (area.width - width) / 2)
        y: area.y
        width: Math.min(area.width, 1100)
        height: area.height
        // A different panel is always a new view with fresh state.
        sourceComponent: st.shownPanel === "queues" ? queuesView
            : st.shownPanel === "liveCalls" ? liveView
            : st.shownPanel === "callbacks" ? callbacksView
            : st.shownPanel === "recordings" ? recordingsView
            : st.shownPanel === "kpis" ? kpiView
            : st.shownPanel === "wallboard" ? wallboardView
            : st.shownPanel === "voicemail" ? voicemailView
            : st.shownPanel === "team" ? teamView
            : st.shownPanel === "campaigns" ? campaignsView
            : st.shownPanel === "alerts" ? alertsView
            : st.shownPanel === "inboxes" && ShellServices.featurePage("supervisor-panel-inboxes") !== "" ? otherFeatureView
            : st.shownPanel !== "" ? otherView : null
        // A panel not built yet still carries the panel's content key.
        onLoaded: {
            if (sourceComponent === otherView) {
                item.objectName = st.contentKey
            } else if (sourceComponent === otherFeatureView) {
                item["refreshMs"] = st.panelRefreshMs()
                item["source"] = ShellServices.featurePage("supervisor-panel-" + st.shownPanel)
            }
        }
    }
    Component {
        id: queuesView
        SupervisorQueuesPanel {}
    }
    Component {
        id: liveView
        SupervisorLiveCallsPanel {}
    }
    Component {
        id: callbacksView
        SupervisorCallbacksPanel {}
    }
    Component {
        id: recordingsView
        SupervisorRecordingsPanel {}
    }
    Component {
        id: kpiView
        SupervisorKpiPanel {}
    }
    Component {
        id: wallboardView
        SupervisorWallboardPanel {}
    }
    Component {
        id: voicemailView
        SupervisorSharedVoicemailPanel {}
    }
    Component {
        id: teamView
        SupervisorTeamPanel {}
    }
    Component {
        id: campaignsView
        SupervisorCampaignsPanel {}
    }
    Component {
        id: alertsView
        SupervisorAlertsPanel {}
    }
    // A panel another feature brings, with the console's refresh period.
    Component {
        id: otherFeatureView
        Loader {
            property int refreshMs: 0
            onLoaded: item["refreshMs"] = refreshMs
        }
    }
    Component {
        id: otherView
        Item {
            TarnEmptyState {
                anchors.fill: parent
                icon: TarnIcons.information
                title: Texts.t("app.supervisor_area.panel_not_built")
            }
        }
    }
}
