import QtQuick
import Tarn

// The step-up dialog: "confirm it's you" with the password and, while the state says so, the
// one-time code. A press outside does nothing; Esc and "cancel" close it without a result.
// The keyboard starts on the first field; Return in a field confirms. Closing wipes the fields.
FocusScope {
    id: dialog
    objectName: "stepup-dialog"
    property var state
    function t(key) { return Shell.text(key, Shell.textRevision) }
    function confirm() { if (dialog.state.canSubmit) dialog.state.submit() }

    Component.onDestruction: if (dialog.state) dialog.state.end()
    Keys.onEscapePressed: dialog.state.cancel()
    focus: true

    // The scrim takes every press, wheel and hover so nothing below reacts.
    Rectangle {
        objectName: "stepup-scrim"
        anchors.fill: parent
        color: "#99000000"
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    TarnDialog {
        anchors.fill: parent
        title: dialog.t("app.stepup.title")
        content: Component {
            Column {
                spacing: 12
                TarnLabel {
                    width: parent.width
                    text: dialog.state.noWayHere ? dialog.t("app.stepup.passkey_sign_in_unavailable") : dialog.t("app.stepup.message")
                    textStyle: "body"
                    maximumLineCount: 4
                }
                TarnNotice {
                    objectName: "stepup-error"
                    visible: dialog.state.errorKey !== ""
                    width: parent.width
                    tone: "danger"
                    message: dialog.state.errorKey !== "" ? dialog.t(dialog.state.errorKey) : ""
                }
                TarnTextField {
                    id: password
                    visible: dialog.state.passwordFieldShown
                    width: parent.width
                    inputKey: "stepup-password"
                    label: dialog.t("app.stepup.password")
                    obscure: true
                    enabled: !dialog.state.busy
                    text: dialog.state.password
                    onEdited: (value) => dialog.state.password = value
                    onSubmitted: dialog.confirm()
                    Component.onCompleted: if (visible) Qt.callLater(() => password.input.forceActiveFocus())
                }
                TarnTextField {
                    id: code
                    visible: dialog.state.codeFieldShown
                    width: parent.width
                    inputKey: "stepup-code"
                    label: dialog.t("app.stepup.code")
                    tabularFigures: true
                    maxLength: 10
                    enabled: !dialog.state.busy
                    text: dialog.state.code
                    onEdited: (value) => dialog.state.code = value
                    onSubmitted: dialog.confirm()
                    Component.onCompleted: if (visible && !password.visible) Qt.callLater(() => code.input.forceActiveFocus())
                }
            }
        }
        actions: [
            TarnButton {
                id: cancelButton
                objectName: "stepup-cancel"
                variant: "secondary"
                label: dialog.t("app.stepup.cancel")
                onClicked: dialog.state.cancel()
            },
            TarnButton {
                objectName: "stepup-confirm"
                visible: !dialog.state.noWayHere
                label: dialog.t("app.stepup.confirm")
                loading: dialog.state.busy
                enabled: dialog.state.canSubmit
                onClicked: dialog.confirm()
            }
        ]
    }
    Component.onCompleted: if (dialog.state.noWayHere) cancelButton.forceActiveFocus()
}
