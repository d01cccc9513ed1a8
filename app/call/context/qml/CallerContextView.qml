import QtQuick
import Tarn.Call
import Tarn.Registry

// What the server's integrations know about the other party, under the caller's name: the CRM
// screen pop, the issue-tracker pop and the customer panel. Empty (no size) while the lookups
// run and when they find nothing.
Column {
    id: view
    property string number: ""
    property bool outbound: false
    property string phase: "ring"
    property string callId: ""
    readonly property alias context: state_
    spacing: 0

    CallerContextState {
        id: state_
        number: view.number
        outbound: view.outbound
        phase: view.phase
        callId: view.callId
        onOpenPage: url => ShellServices.openExternalLink(url)
    }

    CrmPopView { width: view.width; context: state_ }
    JiraPopView { width: view.width; context: state_ }
    CustomerPanel { width: view.width; context: state_ }
}
