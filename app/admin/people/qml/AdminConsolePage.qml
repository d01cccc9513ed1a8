import QtQuick
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// Route "/admin" (?tab=&filter=): the not-available notice without any allowed tab, a plain page
// for a single one, else the console frame with its grouped navigation.
Item {
    id: page
    objectName: "admin-console"
    property var route
    readonly property var query: page.route && page.route.query ? page.route.query : ({})
    readonly property int rev: ShellServices.textRevision
    onRevChanged: st.refreshTexts()

    AdminConsoleState {
        id: st
        objectName: "admin-console-state"
        tab: page.query.tab || ""
        filter: page.query.filter || ""
    }
    Component.onCompleted: {
        st.setLabelLookup(function(key, count) {
            return count === undefined ? ShellServices.text(key, page.rev) : ShellServices.text(key, page.rev, {count: count})
        })
        st.start()
    }

    // The back action: pop when there is a page below, else home with the settings above it.
    function leave() {
        if (ShellServices.router.canPop) {
            ShellServices.router.pop()
            return
        }
        ShellServices.router.go("/home")
        ShellServices.router.push("/settings")
    }

    BackShortcut { page: page; taken: frame.drawerOpen; onActivated: page.leave() }

    // No tab, or exactly one: a plain page with the back button and the title.
    Item {
        id: plain
        visible: st.phase !== "frame"
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: TarnTokens.background }
        Item {
            id: bar
            width: parent.width; height: 56
            TarnIconButton {
                objectName: "admin-back"
                x: 8; anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.chevronLeft
                tooltip: ShellServices.text("app.me.back_to_me", page.rev)
                onClicked: page.leave()
            }
            TarnLabel {
                objectName: "admin-title"
                anchors.centerIn: parent
                text: st.title
                textStyle: "headline"
            }
            Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
        }
        TarnLabel {
            objectName: "admin-not-available"
            visible: st.phase === "none"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 48)
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: ShellServices.text("app.admin.not_available", page.rev)
            color: TarnTokens.textSecondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    ConsoleFrame {
        id: frame
        visible: st.phase === "frame"
        anchors.fill: parent
        mode: "admin"
        title: st.title
        headerTitle: st.headerTitle
        headerSubtitle: st.headerSubtitle
        headerRole: st.headerRole
        headerUserId: st.headerUserId
        navModel: st.nav
        menuQuery: st.menuQuery
        menuNoMatch: st.menuNoMatch
        backLabel: ShellServices.text("app.me.back_to_me", page.rev)
        onMenuQueryEdited: (q) => st.menuQuery = q
        onSelected: (id) => st.selectTab(id)
        onBack: page.leave()
    }

    // One page for both forms: in the frame's content area (at most 1100 wide), or below the
    // plain page's bar.
    AdminTabView {
        readonly property Item area: frame.contentArea
        visible: st.phase !== "none"
        x: st.phase === "frame" ? area.x + Math.max(0, (area.width - width) / 2) : 0
        y: st.phase === "frame" ? area.y : bar.height
        width: st.phase === "frame" ? Math.min(area.width, 1100) : page.width
        height: st.phase === "frame" ? area.height : page.height - bar.height
        tab: st.shownTab
        pageKey: st.shownPageKey
        title: st.title
    }
}
