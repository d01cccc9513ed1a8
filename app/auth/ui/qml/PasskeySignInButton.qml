import QtQuick
import Tarn.Design

// Passkey sign-in, offered only where the host says passkeys exist; a press that finds none
// answers with the "unavailable" text and the button stays off.
Column {
    id: passkey
    objectName: "signin-passkey-panel"
    visible: passkey.form.passkeyOffered
    property var form
    property int rev: 0
    spacing: 8

    TarnButton {
        objectName: "signin-passkey"
        expand: true
        variant: "secondary"
        label: Texts.t("app.stepup.passkey_sign_in")
        loading: passkey.form.passkeyBusy
        enabled: !passkey.form.passkeyBusy && passkey.form.passkeyState !== "disabled"
        onClicked: passkey.form.signInWithPasskey()
    }
    TarnLabel {
        objectName: "signin-passkey-note"
        visible: passkey.form.passkeyState !== "none"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: Texts.t(passkey.form.passkeyTextKey)
        textStyle: "caption"
        wrapMode: Text.Wrap
        color: passkey.form.passkeyState === "failed" ? TarnTokens.danger : TarnTokens.textSecondary
    }
}
