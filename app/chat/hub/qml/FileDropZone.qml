pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// Files dragged from the desktop onto the view below: laid over it, the zone outlines the view
// while files are over it and hands the readable ones of a drop to filesDropped (folders and
// unreadable items are left out; a drop of none of them says nothing).
Item {
    id: zone
    objectName: "chat-drop-zone"
    signal filesDropped(var urls, var names)
    readonly property bool dragging: dropState.dragging
    readonly property FileDropState dropState: FileDropState {
        onFilesDropped: (urls, names) => zone.filesDropped(urls, names)
    }

    DropArea {
        anchors.fill: parent
        enabled: zone.enabled
        onEntered: (drag) => {
            if (drag.hasUrls) zone.dropState.enter()
            else drag.accepted = false
        }
        onExited: zone.dropState.leave()
        onDropped: (drop) => {
            zone.dropState.drop(drop.urls)
            drop.accept()
        }
    }
    Rectangle {
        objectName: "chat-drop-zone-outline"
        anchors.fill: parent
        visible: zone.dragging
        color: "transparent"
        border.width: 2
        border.color: TarnTokens.accent
    }
}
