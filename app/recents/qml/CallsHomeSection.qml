import QtQuick
import Tarn

// Home tab "calls": the calls hub (360 wide) beside the call picked in it.
Item {
    id: section
    property var home: null
    property var tab: ({})
    readonly property int rev: Shell.textRevision

    SplitView {
        id: split
        objectName: "shell-calls-split"
        anchors.fill: parent
        listWidth: 360
        list: hubList
        emptyIcon: TarnIcons.history
        emptyTitle: Shell.text("app.nav.select_call", section.rev)
        emptyHint: Shell.text("app.nav.select_call_hint", section.rev)
    }
    Component {
        id: hubList
        CallsHubList {
            initialSegment: section.tab && section.tab.segment ? section.tab.segment : ""
            splitView: split
            home: section.home
            refreshOnResume: true
        }
    }
}
