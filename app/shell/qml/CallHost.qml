import QtQuick
import Tarn

// A layer of the root chain: follows whether the app is in the background for the call
// notices (the call engine opens the call route and shows call failures from here).
Item {
    id: layer
    objectName: "root-call-host"
    default property alias content: holder.data
    readonly property var state: stateHost.state
    ScreenStateHost { id: stateHost; screen: "CallHost" }
    Item { id: holder; anchors.fill: parent }
}
