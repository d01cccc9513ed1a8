pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Admin
import Tarn.Design
import Tarn.Registry

// One user: the account switch (a disable asks first), invitation, password-reset mail, unlock,
// and the phones section. One action at a time; the running one shows a spinner.
Item {
    id: view
    objectName: "admin-user-detail"
    required property AdminUserDetailState state
    property bool showBack: false
    signal closed()
    signal setupRequested()
    signal devicesRequested()
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, view.rev, args === undefined ? {} : args) }
    Keys.onEscapePressed: view.closed()

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        Column {
            id: column
            width: Math.min(640, view.width - 32)
            x: (view.width - width) / 2
            y: 12
            spacing: 12
            TarnButton {
                objectName: "admin-user-back"
                visible: view.showBack
                variant: "ghost"
                icon: TarnIcons.chevronLeft
                label: view.t("app.me.back_to_me")
                Accessible.name: label
                onClicked: view.closed()
            }
            Row {
                spacing: 12
                width: parent.width
                TarnAvatar { name: view.state.displayName; size: 56 }
                Column {
                    width: parent.width - 68
                    spacing: 2
                    TarnLabel {
                        objectName: "admin-user-name"
                        width: parent.width
                        text: view.state.displayName
                        font.pixelSize: 20
                        elide: Text.ElideRight
                    }
                    TarnLabel { width: parent.width; text: view.state.email; color: TarnTokens.textSecondary; elide: Text.ElideRight }
                    TarnLabel {
                        objectName: "admin-user-extension"
                        visible: view.state.extensionNumber !== ""
                        text: view.t("app.admin.user_extension", {number: view.state.extensionNumber})
                        color: TarnTokens.textSecondary
                    }
                }
            }
            TarnSection {
                width: parent.width
                header: view.t("app.admin.section_account")
                TarnSwitchRow {
                    objectName: "admin-user-active"
                    width: parent ? parent.width : 0
                    title: view.t("app.admin.user_active")
                    subtitle: view.state.active ? view.t("app.admin.user_active_hint") : view.t("app.admin.user_disabled_hint")
                    value: view.state.active
                    enabled: view.state.canWrite && view.state.running === ""
                    Accessible.name: title
                    onChanged: (v) => view.state.setActive(v)
                }
                TarnListTile {
                    objectName: "admin-user-invite"
                    visible: view.state.showInvite
                    width: parent ? parent.width : 0
                    title: view.t("app.admin.user_invite")
                    subtitle: view.t("app.admin.user_invite_hint")
                    tappable: true
                    Accessible.name: title
                    trailing: view.state.running === "invite" ? spinner : null
                    onTapped: view.state.invite()
                }
                TarnListTile {
                    objectName: "admin-user-password"
                    visible: view.state.showReset
                    width: parent ? parent.width : 0
                    title: view.t("app.admin.user_password_reset")
                    subtitle: view.t("app.admin.user_password_reset_hint")
                    tappable: true
                    Accessible.name: title
                    trailing: view.state.running === "reset" ? spinner : null
                    onTapped: view.state.resetPassword()
                }
                TarnListTile {
                    objectName: "admin-user-unlock"
                    visible: view.state.showUnlock
                    width: parent ? parent.width : 0
                    title: view.t("app.admin.user_unlock")
                    subtitle: view.t("app.admin.user_unlock_hint")
                    tappable: true
                    Accessible.name: title
                    trailing: view.state.running === "unlock" ? spinner : null
                    onTapped: view.state.unlock()
                }
            }
            TarnSection {
                objectName: "admin-user-phones"
                visible: view.state.showPhones
                width: parent.width
                header: view.t("app.admin.section_phones")
                TarnListTile {
                    objectName: "admin-user-setup"
                    visible: view.state.showSetup
                    width: parent ? parent.width : 0
                    title: view.t("app.admin.setup_title")
                    subtitle: view.t("app.admin.setup_hint")
                    chevron: true
                    tappable: true
                    Accessible.name: title
                    onTapped: view.setupRequested()
                }
                TarnListTile {
                    objectName: "admin-user-devices"
                    visible: view.state.showDevices
                    width: parent ? parent.width : 0
                    title: view.t("app.admin.devices_title")
                    subtitle: view.t("app.admin.devices_hint")
                    chevron: true
                    tappable: true
                    Accessible.name: title
                    onTapped: view.devicesRequested()
                }
            }
        }
    }
    Component {
        id: spinner
        TarnSpinner { width: 20; height: 20 }
    }

    // The disable question of confirmAdminAction: Escape and Cancel answer no.
    B.Popup {
        id: confirm
        objectName: "admin-confirm"
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        visible: view.state.confirming
        closePolicy: B.Popup.CloseOnEscape
        onClosed: view.state.answerConfirm(false)
        onOpened: cancelButton.forceActiveFocus()
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        TarnDialog {
            anchors.fill: parent
            title: view.t(view.state.confirmTitle, {name: view.state.displayName})
            content: Component {
                TarnLabel {
                    objectName: "admin-confirm-message"
                    text: view.t(view.state.confirmMessage)
                    wrapMode: Text.Wrap
                    color: TarnTokens.textSecondary
                }
            }
            actions: [
                TarnButton {
                    id: cancelButton
                    objectName: "admin-confirm-cancel"
                    variant: "ghost"
                    label: view.t("app.admin.cancel")
                    Accessible.name: label
                    onClicked: view.state.answerConfirm(false)
                },
                TarnButton {
                    objectName: "admin-confirm-ok"
                    variant: "danger"
                    label: view.t(view.state.confirmLabel)
                    Accessible.name: label
                    onClicked: view.state.answerConfirm(true)
                }
            ]
        }
    }
}
