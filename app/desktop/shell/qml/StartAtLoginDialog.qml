pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design

// The first sign-in's question of an app-store build, made by the desktop shell over the root
// view: "Open at login" answers yes, "Not now" and Escape answer no. The focus starts on
// "Not now", so that a stray Return turns nothing on.
Item {
    id: host
    anchors.fill: parent
    z: 1000
    // Set by the shell before the dialog completes (no initial values, which would win).
    property var texts
    property var question
    function text(name) { return host.texts ? String(host.texts[name] ?? "") : "" }
    function reply(on) {
        if (host.question) host.question.answer(on)
        host.question = null
    }
    B.Popup {
        id: popup
        objectName: "autostart-consent"
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape
        onOpened: notNow.forceActiveFocus()
        onClosed: host.reply(false)
        // The popup fills the window: its background is the scrim.
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        TarnDialog {
            objectName: "autostart-consent-dialog"
            anchors.fill: parent
            title: host.text("title")
            content: Component {
                TarnLabel {
                    objectName: "autostart-consent-body"
                    text: host.text("body")
                    wrapMode: Text.Wrap
                    color: TarnTokens.textSecondary
                }
            }
            actions: [
                TarnButton {
                    id: notNow
                    objectName: "autostart-consent-not-now"
                    variant: "secondary"
                    size: "small"
                    label: host.text("notNow")
                    onClicked: host.reply(false)
                },
                TarnButton {
                    objectName: "autostart-consent-open"
                    variant: "primary"
                    size: "small"
                    label: host.text("open")
                    onClicked: host.reply(true)
                }
            ]
        }
    }
    Component.onCompleted: popup.open()
}
