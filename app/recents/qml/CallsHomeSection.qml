pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// Home tab "calls": the calls hub (360 wide) beside the call picked in it, under the banner of a
// call of the user's that runs on another device.
Item {
    id: section
    property var home: null
    property var tab: ({})
    readonly property int rev: ShellServices.textRevision

    // The banner comes from the call screen's feature, which this section does not import.
    readonly property var banner: handover.item
    readonly property bool bannerShown: section.banner !== null && section.banner.visible
    Loader {
        id: handover
        readonly property string page: ShellServices.featurePage("calls-handover-banner")
        active: page !== ""
        x: 8
        y: section.bannerShown ? 8 : 0
        width: parent.width - 16
        height: section.banner ? section.banner.implicitHeight : 0
        source: page
    }
    SplitView {
        id: split
        objectName: "shell-calls-split"
        anchors.fill: parent
        anchors.topMargin: section.bannerShown ? handover.height + 16 : 0
        listWidth: 360
        list: hubList
        emptyIcon: TarnIcons.history
        emptyTitle: ShellServices.text("app.nav.select_call", section.rev)
        emptyHint: ShellServices.text("app.nav.select_call_hint", section.rev)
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
