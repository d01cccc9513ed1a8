pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Registry

// The question before an account operation: title, message, Cancel (quiet, answers no, has
// the focus first) and the operation's own button (danger, answers yes). Escape or a click
// outside answer no.
B.Popup {
    id: popup
    property string title: ""
    property string message: ""
    property string confirmText: ""
    property var onAnswer: null
    function ask(title, message, confirmText, answer) {
        popup.title = title
        popup.message = message
        popup.confirmText = confirmText
        popup.onAnswer = answer
        popup.open()
    }
    function answer(yes) {
        const f = popup.onAnswer
        popup.onAnswer = null
        popup.close()
        if (f) f(yes)
    }
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 300
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
    onClosed: if (popup.onAnswer) popup.answer(false)
    onOpened: cancelButton.forceActiveFocus()
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    contentItem: TarnDialog {
        objectName: "account-confirm-question"
        title: popup.title
        content: Component {
            TarnLabel {
                objectName: "account-confirm-text"
                text: popup.message
                wrapMode: Text.Wrap
                color: TarnTokens.textSecondary
            }
        }
        actions: [
            TarnButton {
                id: cancelButton
                objectName: "account-confirm-no"
                variant: "ghost"
                label: Texts.t("app.accounts.add_cancel")
                onClicked: popup.answer(false)
            },
            TarnButton {
                objectName: "account-confirm"
                variant: "danger"
                label: popup.confirmText
                enabled: !ShellServices.busy
                onClicked: popup.answer(true)
            }
        ]
    }
}
