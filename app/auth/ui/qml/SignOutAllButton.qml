import QtQuick
import Tarn.Design
import Tarn.Shell

// Signs out of every saved account, after the confirmation that AccountConfirmDialog shows.
TarnButton {
    id: button
    objectName: "sign-out-all"
    readonly property int rev: Shell.textRevision
    variant: "danger"
    size: "small"
    label: Shell.text("app.accounts.sign_out_all", button.rev)
    enabled: !Shell.busy
    onClicked: Shell.accountActions.askSignOutAll()
}
