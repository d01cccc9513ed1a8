pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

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

    TarnPartSlot {
        active: panel.form.servers.ssoRequired
        visible: active
        width: parent.width
        fillsWidth: true
        sourceComponent: Component {
            TarnNotice {
                objectName: "signin-sso-required"
                tone: "info"
                message: Texts.t("app.auth.error.sso_required")
            }
        }
    }
    Repeater {
        model: panel.form.servers.ssoProviders
        delegate: TarnButton {
            id: provider
            required property var model
            objectName: "signin-sso-provider"
            visible: !panel.form.browser.ssoWaiting && !panel.form.browser.ssoNoBrowser
            expand: true
            variant: panel.form.servers.ssoRequired ? "primary" : "secondary"
            label: ShellServices.text("app.auth.sso_with", panel.rev, { "name": provider.model.label })
            enabled: !panel.form.busy
            onClicked: panel.form.browser.startSsoWith(provider.model.key)
        }
    }
    TarnButton {
        objectName: "signin-sso"
        visible: !panel.form.browser.ssoWaiting && !panel.form.browser.ssoNoBrowser && panel.form.servers.ssoProviders.count === 0
        expand: true
        variant: "secondary"
        label: Texts.t("app.auth.sso")
        enabled: !panel.form.busy && panel.form.serverField.text.trim() !== ""
        onClicked: panel.form.browser.startSso()
    }
    TarnPartSlot {
        active: panel.form.browser.ssoWaiting
        visible: active
        width: parent.width
        fillsWidth: true
        sourceComponent: Component {
            TarnNotice {
                objectName: "sso-waiting"
                tone: "info"
                message: Texts.t("app.auth.sso_waiting")
            }
        }
    }
    TarnPartSlot {
        active: panel.form.browser.ssoNoBrowser
        visible: active
        width: parent.width
        fillsWidth: true
        sourceComponent: Component {
            TarnNotice {
                objectName: "sso-no-browser"
                tone: "warning"
                message: Texts.t("app.auth.sso_no_browser")
            }
        }
    }
    TarnPartSlot {
        active: panel.form.browser.ssoNoBrowser
        visible: active
        width: parent.width
        fillsWidth: true
        sourceComponent: Component {
            TarnButton {
                objectName: "sso-copy-address"
                expand: true
                variant: "secondary"
                label: panel.form.browser.ssoAddressCopied ? Texts.t("app.auth.sso_address_copied") : Texts.t("app.auth.sso_copy_address")
                onClicked: panel.form.browser.copySsoAddress()
            }
        }
    }
    TarnPartSlot {
        active: panel.form.browser.ssoWaiting || panel.form.browser.ssoNoBrowser
        visible: active
        anchors.horizontalCenter: parent.horizontalCenter
        sourceComponent: Component {
            TarnButton {
                objectName: "sso-cancel"
                variant: "ghost"
                size: "small"
                label: Texts.t("app.auth.sso_cancel")
                onClicked: panel.form.browser.cancelSso()
            }
        }
    }
    TarnPartSlot {
        active: panel.form.browser.ssoFailed
        visible: active
        width: parent.width
        fillsWidth: true
        sourceComponent: Component {
            TarnNotice {
                objectName: "sso-failed"
                tone: "danger"
                message: Texts.t("app.auth.sso_failed")
            }
        }
    }
}
