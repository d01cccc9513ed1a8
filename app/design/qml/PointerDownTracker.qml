import QtQuick
import Tarn.Design

// Sees every pointer-down in its area, lets it go on, and records where and when it was.
Item {
    id: tracker
    default property alias content: holder.data
    Item { id: holder; anchors.fill: parent }
    MouseArea {
        anchors.fill: parent
        z: 1000
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => {
            PointerRecord.record(mapToGlobal(mouse.x, mouse.y))
            mouse.accepted = false
        }
    }
}
