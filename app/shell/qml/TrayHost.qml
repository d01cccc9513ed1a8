import QtQuick
import Tarn.Platform

// A layer of the root chain; its state keeps its flag, and desktop integration keeps the
// tray's status line in step with the phone from it.
Item {
    id: layer
    objectName: "root-tray-host"
    default property alias content: holder.data
    readonly property var state: stateHost.state
    ScreenStateHost { id: stateHost; screen: "TrayHost" }
    Item { id: holder; anchors.fill: parent }
}
