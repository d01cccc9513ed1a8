pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Registry

// The question of confirmAdminAction for a routing page: Escape and Cancel answer no.
B.Popup {
    id: confirm
    objectName: "admin-confirm"
    required property var state  // a page state with the confirmation (RoutingPageState)
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, confirm.rev, args === undefined ? {} : args) }
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 300
    modal: true
    focus: true
    padding: 0
    dim: false
    visible: confirm.state.confirming
    closePolicy: B.Popup.CloseOnEscape
    onClosed: confirm.state.answerConfirm(false)
    onOpened: cancelButton.forceActiveFocus()
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    TarnDialog {
        anchors.fill: parent
        title: confirm.t(confirm.state.confirmTitle, confirm.state.confirmArgs)
        content: Component {
            TarnLabel {
                objectName: "admin-confirm-message"
                text: confirm.t(confirm.state.confirmMessage, confirm.state.confirmArgs)
                wrapMode: Text.Wrap
                maximumLineCount: 6
                color: TarnTokens.textSecondary
            }
        }
        actions: [
            TarnButton {
                id: cancelButton
                objectName: "admin-confirm-cancel"
                variant: "ghost"
                label: confirm.t("app.admin.cancel")
                Accessible.name: label
                onClicked: confirm.state.answerConfirm(false)
            },
            TarnButton {
                objectName: "admin-confirm-ok"
                variant: "danger"
                label: confirm.t(confirm.state.confirmLabel)
                Accessible.name: label
                onClicked: confirm.state.answerConfirm(true)
            }
        ]
    }
}
