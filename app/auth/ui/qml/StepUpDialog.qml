import QtQuick
import Tarn.Design

// The step-up dialog: "confirm it's you" with the password and, while the state says so, the
// one-time code. A press outside does nothing; Esc and "cancel" close it without a result.
// Where the policy takes a passkey, a button asks the security key. The keyboard starts on the
// first field (or that button); Return in a field confirms. Closing wipes the fields.
FocusScope {
    id: dialog
    objectName: "stepup-dialog"
    property var model
    function confirm() { if (dialog.model.canSubmit) dialog.model.submit() }

    Component.onDestruction: if (dialog.model) dialog.model.end()
    Keys.onEscapePressed: dialog.model.cancel()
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

    // The dialog's frame (as the design system's dialog draws it), with its fields as plain
    // children so that they bind to this dialog directly.
    Rectangle {
        objectName: "tarn-dialog"
        width: Math.min(440, dialog.width - 32)
        height: column.implicitHeight + 36
        anchors.centerIn: parent
        radius: 20
        color: TarnTokens.surfaceElevated
        Accessible.role: Accessible.Dialog
        Accessible.name: Texts.t("app.stepup.title")
        Column {
            id: column
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 12
            TarnLabel {
                width: parent.width
                text: Texts.t("app.stepup.title")
                textStyle: "title"
                maximumLineCount: 3
            }
            TarnLabel {
                width: parent.width
                text: dialog.model.noWayHere ? Texts.t("app.stepup.passkey_sign_in_unavailable") : Texts.t("app.stepup.message")
                textStyle: "body"
                maximumLineCount: 4
            }
            TarnNotice {
                objectName: "stepup-error"
                visible: dialog.model.errorKey !== ""
                width: parent.width
                tone: "danger"
                message: dialog.model.errorKey !== "" ? Texts.t(dialog.model.errorKey) : ""
            }
            TarnTextField {
                id: password
                visible: dialog.model.passwordFieldShown
                width: parent.width
                inputKey: "stepup-password"
                label: Texts.t("app.stepup.password")
                obscure: true
                enabled: !dialog.model.busy
                text: dialog.model.password
                onEdited: (value) => dialog.model.password = value
                onSubmitted: dialog.confirm()
            }
            TarnTextField {
                id: code
                visible: dialog.model.codeFieldShown
                width: parent.width
                inputKey: "stepup-code"
                label: Texts.t("app.stepup.code")
                tabularFigures: true
                maxLength: 10
                enabled: !dialog.model.busy
                text: dialog.model.code
                onEdited: (value) => dialog.model.code = value
                onSubmitted: dialog.confirm()
            }
            TarnButton {
                id: passkeyButton
                objectName: "stepup-passkey"
                visible: dialog.model.passkeyOffered
                expand: true
                variant: "secondary"
                label: Texts.t("app.stepup.use_passkey")
                loading: dialog.model.busy
                enabled: !dialog.model.busy
                onClicked: dialog.model.usePasskey()
            }
            // The actions at the end of the row, 4 px further in than the fields.
            Item {
                width: parent.width
                height: actions.height + 4
                Row {
                    id: actions
                    anchors { right: parent.right; rightMargin: -4; bottom: parent.bottom }
                    spacing: 8
                    TarnButton {
                        id: cancelButton
                        objectName: "stepup-cancel"
                        variant: "secondary"
                        label: Texts.t("app.stepup.cancel")
                        onClicked: dialog.model.cancel()
                    }
                    TarnButton {
                        objectName: "stepup-confirm"
                        visible: dialog.model.passwordFieldShown || dialog.model.codeFieldShown
                        label: Texts.t("app.stepup.confirm")
                        loading: dialog.model.busy
                        enabled: dialog.model.canSubmit
                        onClicked: dialog.confirm()
                    }
                }
            }
        }
    }
    // The keyboard starts on the first field there is, else on "cancel".
    function focusFirst() {
        if (!dialog.visible || !dialog.model) return
        if (password.visible) password.input.forceActiveFocus()
        else if (code.visible) code.input.forceActiveFocus()
        else if (passkeyButton.visible) passkeyButton.forceActiveFocus()
        else cancelButton.forceActiveFocus()
    }
    Timer { id: focusLater; interval: 0; onTriggered: dialog.focusFirst() }
    Component.onCompleted: focusLater.restart()
    onVisibleChanged: focusLater.restart()
}
