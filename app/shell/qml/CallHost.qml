import QtQuick
import Tarn.Platform
import Tarn.Shell

// A layer of the root chain: follows whether the app is in the background for the call
// notices, and lays above the page what the call screen's feature brings for "call-layer" (the
// way to the call screen while calls exist, the minimised call's card, the call notices).
Item {
    id: layer
    objectName: "root-call-host"
    default property alias content: holder.data
    readonly property var state: stateHost.state
    ScreenStateHost { id: stateHost; screen: "CallHost" }
    Item { id: holder; anchors.fill: parent }
    Loader {
        id: calls
        objectName: "root-call-layer-slot"
        readonly property var part: item
        anchors.fill: parent
        // Made once the window is up (its three files are not in the first frame); a call that
        // comes sooner shows then.
        active: Shell.windowShown
        source: Shell.navigation.featurePage("call-layer")
        onLoaded: calls.part.host = Qt.binding(() => layer.parent)
    }
}
