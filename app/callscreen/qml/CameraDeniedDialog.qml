pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design

// The camera may not be used: why, and the way to the system's settings page. Its texts come
// through the call texts of the view that opens it.
B.Popup {
    id: dialog
    property string message: ""
    property string closeLabel: ""
    property string settingsLabel: ""
    signal settingsChosen()
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 300
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onOpened: deniedClose.forceActiveFocus(Qt.TabFocusReason)
    contentItem: TarnDialog {
        objectName: "camera-permission-dialog"
        content: Component {
            TarnLabel {
                width: 320
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                text: dialog.message
            }
        }
        actions: [
            TarnButton {
                id: deniedClose
                objectName: "camera-permission-close"
                variant: "ghost"
                size: "small"
                label: dialog.closeLabel
                onClicked: dialog.close()
            },
            TarnButton {
                objectName: "camera-permission-settings"
                size: "small"
                label: dialog.settingsLabel
                onClicked: {
                    dialog.close()
                    dialog.settingsChosen()
                }
            }
        ]
    }
}
