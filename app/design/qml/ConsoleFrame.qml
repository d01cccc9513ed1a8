import QtQuick
import QtQuick.Controls
import Tarn.Design
import Tarn.Registry

// The frame of a console (mode "admin" or "supervisor"): its navigation, as a column 280 wide
// beside the content when the window is at least 720 wide and the frame at least 640, else in
// a drawer behind a top bar with the title. The navigation: the header, a menu search that
// keeps the items whose label holds the query, the groups with their items, and the exit entry.
// In the drawer, choosing an item or the exit first closes the drawer.
// navModel: rows with the roles rowKey, kind ("group"/"item"), itemId, icon, label,
// controlKey, count, countText, selected (shell::ConsoleNavModel).
Item {
    id: frame
    objectName: frame.mode + "-console-frame"
    property string mode: "admin"
    property string title: ""
    property string headerTitle: ""
    property string headerSubtitle: ""
    property string headerRole: ""
    property string headerUserId: ""
    property var navModel: null
    property bool menuNoMatch: false
    property string menuQuery: ""
    property string backLabel: ""
    signal menuQueryEdited(string query)
    signal selected(string itemId)
    signal back()
    default property alias content: contentHolder.data
    // Where the content goes (for a caller that places its content itself).
    readonly property alias contentArea: contentHolder
    readonly property int rev: ShellServices.textRevision
    readonly property bool wide: (Window.window ? Window.window.width >= 720 : true) && frame.width >= 640
    // The open drawer takes Esc to close itself.
    readonly property bool drawerOpen: drawer.opened

    Rectangle { anchors.fill: parent; color: TarnTokens.background }

    // Wide: the navigation column beside the content.
    ConsoleNavigation {
        objectName: frame.mode + "-nav-column"
        mode: frame.mode
        headerTitle: frame.headerTitle
        headerSubtitle: frame.headerSubtitle
        headerRole: frame.headerRole
        headerUserId: frame.headerUserId
        navModel: frame.navModel
        menuNoMatch: frame.menuNoMatch
        menuQuery: frame.menuQuery
        backLabel: frame.backLabel
        onMenuQueryEdited: (q) => frame.menuQueryEdited(q)
        onSelected: (id) => frame.selected(id)
        onBack: frame.back()
        visible: frame.wide
        width: 280; height: frame.height
    }
    Rectangle { visible: frame.wide; x: 280; width: 1; height: frame.height; color: TarnTokens.border }

    // Narrow: a top bar with the back button, the menu and the title.
    Item {
        id: bar
        visible: !frame.wide
        width: frame.width; height: visible ? 56 : 0
        TarnIconButton {
            objectName: frame.mode + "-back"
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            tooltip: frame.backLabel
            onClicked: frame.back()
        }
        TarnIconButton {
            objectName: frame.mode + "-menu"
            x: 56; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.more
            tooltip: ShellServices.text("app.section_ui.menu", frame.rev)
            onClicked: drawer.open()
        }
        TarnLabel {
            objectName: frame.mode + "-title"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 224)
            elide: Text.ElideRight
            text: frame.title
            textStyle: "headline"
        }
        Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
    }
    Drawer {
        id: drawer
        objectName: frame.mode + "-drawer"
        width: Math.min(320, frame.width - 48)
        height: frame.height
        interactive: !frame.wide
        background: Rectangle { color: TarnTokens.surfaceElevated }
        ConsoleNavigation {
            objectName: frame.mode + "-nav-drawer"
            mode: frame.mode
            headerTitle: frame.headerTitle
            headerSubtitle: frame.headerSubtitle
            headerRole: frame.headerRole
            headerUserId: frame.headerUserId
            navModel: frame.navModel
            menuNoMatch: frame.menuNoMatch
            menuQuery: frame.menuQuery
            backLabel: frame.backLabel
            onMenuQueryEdited: (q) => frame.menuQueryEdited(q)
            onSelected: (id) => frame.selected(id)
            onBack: frame.back()
            anchors.fill: parent
            onChosen: drawer.close()
        }
        Connections {
            target: frame
            function onWideChanged() { if (frame.wide) drawer.close() }
        }
    }

    Item {
        id: contentHolder
        objectName: frame.mode + "-content"
        x: frame.wide ? 281 : 0
        y: bar.height
        width: frame.width - x
        height: frame.height - y
    }
}
