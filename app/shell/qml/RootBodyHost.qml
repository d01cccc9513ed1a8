import QtQuick
import Tarn

// A layer of the root chain. Its feature is not part of this build yet, so it only passes
// its content through.
Item {
    objectName: "root-body-host"
    default property alias content: holder.data
    Item { id: holder; anchors.fill: parent }
}
