import QtQuick
import Tarn.Platform

// A layer of the root chain; its state keeps its bursts and counter, and notifications
// show their in-app notices for new messages and missed calls from it.
Item {
    id: layer
    objectName: "root-in-app-notice-host"
    default property alias content: holder.data
    readonly property var state: stateHost.state
    ScreenStateHost { id: stateHost; screen: "InAppNoticeHost" }
    Item { id: holder; anchors.fill: parent }
}
