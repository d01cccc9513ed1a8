import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// The question the account actions ask before removing an account, signing out of all of them,
// or signing out while changes wait to be sent: open while one waits. Escape and Cancel answer no; the focus starts on Cancel so that
// a stray Return removes nothing.
B.Popup {
    id: popup
    objectName: "account-confirm"
    readonly property var actions: AuthServices.accountActions
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 300
    modal: true
    focus: true
    padding: 0
    closePolicy: B.Popup.CloseOnEscape
    function follow() {
        if (popup.actions.confirming !== "") popup.open()
        else popup.close()
    }
    Connections {
        target: popup.actions
        function onConfirmingChanged() { popup.follow() }
    }
    Component.onCompleted: follow()
    onClosed: popup.actions.cancel()
    onOpened: cancelButton.forceActiveFocus()
    // Escape answers no wherever the focus is while the question is open.
    Shortcut {
        sequence: "Escape"
        enabled: popup.visible
        onActivated: popup.actions.cancel()
    }
    dim: false
    // The popup fills the window: its background is the scrim.
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    TarnDialog {
        objectName: "account-confirm-dialog"
        anchors.fill: parent
        title: Texts.t(popup.actions.confirmTitleKey)
        content: Component {
            TarnLabel {
                objectName: "account-confirm-message"
                text: ShellServices.text(AuthServices.accountActions.confirmMessageKey, ShellServices.textRevision, AuthServices.accountActions.confirmArgs)
                wrapMode: Text.Wrap
                maximumLineCount: 6
                color: TarnTokens.textSecondary
            }
        }
        actions: [
            TarnButton {
                id: cancelButton
                objectName: "account-confirm-cancel"
                variant: "ghost"
                label: Texts.t("app.accounts.cancel")
                onClicked: popup.actions.cancel()
            },
            TarnButton {
                objectName: "account-confirm-ok"
                variant: "danger"
                label: Texts.t(popup.actions.confirmActionKey)
                enabled: !ShellServices.busy
                onClicked: popup.actions.confirm()
            }
        ]
    }
}
