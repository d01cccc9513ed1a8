import QtQuick
import Tarn.Platform

// The innermost layer of the root chain, around the router page.
Item {
    id: layer
    objectName: "root-body-host"
    default property alias content: holder.data
    readonly property var state: stateHost.state
    ScreenStateHost { id: stateHost; screen: "RootBodyHost" }
    Item { id: holder; anchors.fill: parent }
}
