pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The part of the sign-in screen between the sign-in buttons and the forgot-password link:
// the other ways to sign in (single sign-on, passkey).
Column {
    id: footer
    objectName: "signin-footer"
    property var form
    property int rev: 0
    spacing: 12

    TarnLabel {
        objectName: "signin-other-ways"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: Texts.t("app.auth.other_ways")
        textStyle: "caption"
        color: TarnTokens.textSecondary
    }
    SsoSignInPanel {
        width: parent.width
        form: footer.form
        rev: footer.rev
    }
    // Made only where the host has passkeys.
    TarnPartSlot {
        active: footer.form.passkey.offered
        visible: active
        width: parent.width
        fillsWidth: true
        sourceComponent: Component {
            PasskeySignInButton {
                form: footer.form
                rev: footer.rev
            }
        }
    }
}
