import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design

// A picture over the whole window on black, fitted and zoomable (wheel, + and -, up to 6×),
// with a close button at the top end; Escape closes too. Made when opened, gone when closed.
B.Popup {
    id: dialog
    property string source: ""
    property string closeLabel: ""
    // Gets the keyboard back when the dialog closes.
    property Item giveBackTo: null
    parent: T.Overlay.overlay
    width: parent ? parent.width : 480
    height: parent ? parent.height : 600
    modal: true
    focus: true
    dim: false
    padding: 0
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: "black" }
    Component.onCompleted: open()
    // Once the tap that opened it has ended (a tap on the conversation may move the focus).
    onOpened: focusLater.restart()
    Timer { id: focusLater; interval: 0; onTriggered: closeButton.forceActiveFocus() }
    onClosed: {
        if (dialog.giveBackTo) dialog.giveBackTo.forceActiveFocus()
        dialog.destroy()
    }

    contentItem: Item {
        id: page
        objectName: "chat-image-dialog"
        clip: true
        property real zoom: 1
        function zoomBy(factor) { page.zoom = Math.max(1, Math.min(6, page.zoom * factor)) }
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Plus || event.key === Qt.Key_Equal) { page.zoomBy(1.25); event.accepted = true }
            else if (event.key === Qt.Key_Minus) { page.zoomBy(0.8); event.accepted = true }
            else if (event.key === Qt.Key_0) { page.zoom = 1; event.accepted = true }
        }
        Image {
            objectName: "chat-image-enlarged"
            anchors.centerIn: parent
            width: parent.width
            height: parent.height
            visible: status === Image.Ready
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            // The window's size, twice over for zooming in, never the picture's own.
            sourceSize.width: Math.ceil(width * Screen.devicePixelRatio * 2)
            sourceSize.height: Math.ceil(height * Screen.devicePixelRatio * 2)
            source: dialog.source
            scale: page.zoom
            Accessible.ignored: true
        }
        WheelHandler { onWheel: (e) => page.zoomBy(e.angleDelta.y > 0 ? 1.25 : 0.8) }
        TarnIconButton {
            id: closeButton
            objectName: "chat-image-close"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            icon: TarnIcons.close
            hasColour: true
            colour: "white"
            tooltip: dialog.closeLabel
            Accessible.name: dialog.closeLabel
            Keys.forwardTo: [page]
            onClicked: dialog.close()
        }
    }
}
