import QtQuick
import QtQuick.Controls
import Tarn.Design
import Tarn.Platform
import Tarn.Registry

// Page scaffold: a bar with a back action and the title, then a scrolling column at most
// 640 wide, centred at the top. Esc and Alt+Left go back as the back button does, while the
// page is the one on top.
Item {
    id: page
    property string title: ""
    property string backKey: "page-back"
    // Set, the page's list can be pulled down to refresh (that control's object name); the page
    // answers refreshRequested() and calls refreshDone() when the new content is in.
    property string refreshKey: ""
    signal refreshRequested()
    function startRefresh() { pull.start() }
    function refreshDone() { pull.done() }
    default property alias sections: column.data
    // Controls at the end of the title bar (a page's own actions).
    property alias actions: barActions.data
    readonly property int rev: ShellServices.textRevision
    // The detail pane's own navigator the page sits in (TarnDetailNavigator), if any: back goes
    // down its stack first, and only its first page leaves the pane's hub.
    readonly property TarnDetailNavigator navigator: {
        for (let p = page.parent; p; p = p.parent)
            if (p.detailNavigatorMarker === true) return p
        return null
    }
    readonly property bool canGoBack: ShellServices.router.canPop || (page.navigator !== null && page.navigator.depth > 1)
    function back() {
        if (page.navigator !== null && page.navigator.depth > 1) page.navigator.pop()
        else if (ShellServices.router.canPop) ShellServices.router.pop()
    }
    // A sheet of the page's own open over it takes Esc to close itself.
    property bool escapeTaken: false

    // The item the router's stack holds: this page, or the route's page that wraps it (whose
    // state objects and sheets sit beside it).
    readonly property Item stackItem: {
        for (let p = page; p; p = p.parent)
            if (p.RouterPage.view) return p
        return page
    }
    Shortcut {
        sequences: ["Esc", "Alt+Left"]
        // An open action sheet takes Esc itself.
        enabled: page.canGoBack && page.stackItem.RouterPage.current && !ShellServices.sheets.open
                 && !page.escapeTaken
        onActivated: page.back()
        // In a detail pane the hub and the pane's navigator go back the same way: any takes the key.
        onActivatedAmbiguously: page.back()
    }

    Rectangle { anchors.fill: parent; color: TarnTokens.background }
    Item {
        id: bar
        width: parent.width; height: 56
        TarnIconButton {
            id: backButton
            objectName: page.backKey
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.chevronLeft
            tooltip: ShellServices.text("app.shell.back", page.rev)
            visible: page.canGoBack
            onClicked: page.back()
        }
        // Centred on the bar while it fits there, else moved into the room between the back
        // button and the page's actions; never under either, elided when longer than that room.
        TarnLabel {
            objectName: "page-title"
            readonly property real roomStart: backButton.visible ? backButton.x + backButton.width + 8 : 16
            readonly property real roomEnd: barActions.width > 0 ? barActions.x - 8 : bar.width - 16
            width: Math.max(0, Math.min(implicitWidth, roomEnd - roomStart))
            x: Math.max(roomStart, Math.min((bar.width - width) / 2, roomEnd - width))
            anchors.verticalCenter: parent.verticalCenter
            text: page.title
            textStyle: "headline"
        }
        Row {
            id: barActions
            anchors.right: parent.right; anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
        }
        Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
    }
    Flickable {
        id: flick
        y: bar.height
        width: parent.width; height: parent.height - bar.height
        contentHeight: column.implicitHeight + 48
        clip: true
        Column {
            id: column
            width: Math.min(640, page.width - 32)
            x: (page.width - width) / 2
            y: 24
            spacing: 16
        }
    }
    TarnRefreshable {
        id: pull
        objectName: page.refreshKey
        visible: page.refreshKey !== ""
        enabled: visible && page.RouterPage.current
        y: bar.height
        width: parent.width
        height: parent.height - bar.height
        flickable: flick
        onRefresh: page.refreshRequested()
    }
}
