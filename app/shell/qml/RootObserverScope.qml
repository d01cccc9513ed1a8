import QtQuick
import Tarn.Platform

// A layer of the root chain: registered with the app's lifecycle for the layers inside.
Item {
    id: layer
    objectName: "root-observer-scope"
    default property alias content: holder.data
    readonly property var state: stateHost.state
    ScreenStateHost { id: stateHost; screen: "RootObserverScope" }
    Item { id: holder; anchors.fill: parent }
}
