import QtQuick
import Tarn.Design

// Passkey sign-in, offered only where the host says passkeys exist; a press that finds none
// answers with the "unavailable" text and the button stays off.
Column {
    id: passkey
    objectName: "signin-passkey-panel"
    visible: passkey.form.passkey.offered
    property var form
    property int rev: 0
    spacing: 8

    TarnButton {
        objectName: "signin-passkey"
        expand: true
        variant: "secondary"
        label: Texts.t("app.stepup.passkey_sign_in")
        loading: passkey.form.passkey.busy
        enabled: !passkey.form.passkey.busy && passkey.form.passkey.state !== "disabled"
        onClicked: passkey.form.passkey.signIn()
    }
    TarnLabel {
        objectName: "signin-passkey-note"
        visible: passkey.form.passkey.state !== "none"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: Texts.t(passkey.form.passkey.textKey)
        textStyle: "caption"
        wrapMode: Text.Wrap
        color: passkey.form.passkey.state === "failed" ? TarnTokens.danger : TarnTokens.textSecondary
    }
}
