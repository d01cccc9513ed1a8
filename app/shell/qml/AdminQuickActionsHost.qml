import QtQuick
import Tarn.Platform

// A layer of the root chain; its state is declared here, and the admin console publishes
// its quick actions to the system from it.
Item {
    id: layer
    objectName: "root-admin-quick-actions-host"
    default property alias content: holder.data
    readonly property var state: stateHost.state
    ScreenStateHost { id: stateHost; screen: "AdminQuickActionsHost" }
    Item { id: holder; anchors.fill: parent }
}
