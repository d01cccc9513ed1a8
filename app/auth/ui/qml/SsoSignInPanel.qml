pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Shell

// Single sign-on: the button that opens the server's sign-in in the browser (one per provider
// when the server lists them, with a note when it requires single sign-on), then the wait for
// the velk://sso return link (with a way to cancel it) and the note when it did not finish.
// When no browser took the address, the user can copy it into one by hand.
Column {
    id: panel
    objectName: "signin-sso-panel"
    property var form
    property int rev: 0
    spacing: 8

    TarnNotice {
        objectName: "signin-sso-required"
        visible: panel.form.ssoRequired
        width: parent.width
        tone: "info"
        message: Texts.t("app.auth.error.sso_required")
    }
    Repeater {
        model: panel.form.ssoProviders
        delegate: TarnButton {
            id: provider
            required property var model
            objectName: "signin-sso-provider"
            visible: !panel.form.ssoWaiting && !panel.form.ssoNoBrowser
            expand: true
            variant: panel.form.ssoRequired ? "primary" : "secondary"
            label: Shell.text("app.auth.sso_with", panel.rev, { "name": provider.model.label })
            enabled: !panel.form.busy
            onClicked: panel.form.startSsoWith(provider.model.key)
        }
    }
    TarnButton {
        objectName: "signin-sso"
        visible: !panel.form.ssoWaiting && !panel.form.ssoNoBrowser && panel.form.ssoProviders.count === 0
        expand: true
        variant: "secondary"
        label: Texts.t("app.auth.sso")
        enabled: !panel.form.busy && panel.form.server.trim() !== ""
        onClicked: panel.form.startSso()
    }
    TarnNotice {
        objectName: "sso-waiting"
        visible: panel.form.ssoWaiting
        width: parent.width
        tone: "info"
        message: Texts.t("app.auth.sso_waiting")
    }
    TarnNotice {
        objectName: "sso-no-browser"
        visible: panel.form.ssoNoBrowser
        width: parent.width
        tone: "warning"
        message: Texts.t("app.auth.sso_no_browser")
    }
    TarnButton {
        objectName: "sso-copy-address"
        visible: panel.form.ssoNoBrowser
        expand: true
        variant: "secondary"
        label: panel.form.ssoAddressCopied ? Texts.t("app.auth.sso_address_copied") : Texts.t("app.auth.sso_copy_address")
        onClicked: panel.form.copySsoAddress()
    }
    TarnButton {
        objectName: "sso-cancel"
        visible: panel.form.ssoWaiting || panel.form.ssoNoBrowser
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "ghost"
        size: "small"
        label: Texts.t("app.auth.sso_cancel")
        onClicked: panel.form.cancelSso()
    }
    TarnNotice {
        objectName: "sso-failed"
        visible: panel.form.ssoFailed
        width: parent.width
        tone: "danger"
        message: Texts.t("app.auth.sso_failed")
    }
}
