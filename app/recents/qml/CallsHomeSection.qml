pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Callscreen
import Tarn.Design
import Tarn.Shell

// Home tab "calls": the calls hub (360 wide) beside the call picked in it, under the banner of a
// call of the user's that runs on another device.
Item {
    id: section
    property var home: null
    property var tab: ({})
    readonly property int rev: Shell.textRevision

    HandoverBanner {
        id: handover
        x: 8
        y: visible ? 8 : 0
        width: parent.width - 16
        height: implicitHeight
    }
    SplitView {
        id: split
        objectName: "shell-calls-split"
        anchors.fill: parent
        anchors.topMargin: handover.visible ? handover.height + 16 : 0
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
