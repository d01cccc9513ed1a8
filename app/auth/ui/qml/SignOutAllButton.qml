import QtQuick
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// Signs out of every saved account, after the confirmation that AccountConfirmDialog shows.
TarnButton {
    id: button
    objectName: "sign-out-all"
    readonly property int rev: ShellServices.textRevision
    variant: "danger"
    size: "small"
    label: ShellServices.text("app.accounts.sign_out_all", button.rev)
    enabled: !ShellServices.busy
    onClicked: AuthServices.accountActions.askSignOutAll()
}
