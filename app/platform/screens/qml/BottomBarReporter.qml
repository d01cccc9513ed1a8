import QtQuick
import Tarn.Platform

// A bottom bar (composer, navigation rail, card footer) that tells the toast overlay where it
// is, so that toasts float above it.
BottomBarMember {
    id: bar
    objectName: "tarn-bottom-bar"
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Item { id: holder; anchors.fill: parent }
}
