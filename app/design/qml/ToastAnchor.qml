import QtQuick
import Tarn

// Marks a bottom bar or composer so that toasts float above it.
Item {
    id: anchor
    objectName: "tarn-toast-anchor"
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Item { id: holder; anchors.fill: parent }
    onHeightChanged: ToastAnchorRegistry.scheduleUpdate()
    onYChanged: ToastAnchorRegistry.scheduleUpdate()
    Component.onCompleted: ToastAnchorRegistry.registerAnchor(anchor)
    Component.onDestruction: ToastAnchorRegistry.unregisterAnchor(anchor)
}
