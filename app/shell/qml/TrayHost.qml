import QtQuick
import Tarn.Platform
import Tarn.Shell

// A layer of the root chain: it hands the tray each new revision of the run's texts, so that
// the tray's status line, tool tip and entries follow a new language as the window does.
Item {
    id: layer
    objectName: "root-tray-host"
    default property alias content: holder.data
    readonly property var state: stateHost.state
    readonly property int textRevision: Shell.texts.textRevision
    ScreenStateHost { id: stateHost; screen: "TrayHost" }
    onTextRevisionChanged: if (layer.state) layer.state.followTexts(layer.textRevision)
    Component.onCompleted: if (layer.state) layer.state.followTexts(layer.textRevision)
    Item { id: holder; anchors.fill: parent }
}
