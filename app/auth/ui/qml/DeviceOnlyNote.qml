import QtQuick
import Tarn.Design
import Tarn.Shell

// Shown while the device is signed in for calls only: signing in opens the sign-in form.
TarnNotice {
    id: note
    objectName: "device-only-note"
    readonly property int rev: Shell.textRevision
    visible: Shell.accountActions.deviceOnlyNoteShown
    message: Shell.text("app.onboarding.device_only.note", note.rev)
    tone: "info"
    dismissible: true
    dismissTooltip: Shell.text("app.onboarding.device_only.dismiss", note.rev)
    onDismissed: Shell.accountActions.dismissDeviceOnlyNote()
    action: Component {
        TarnButton {
            objectName: "device-only-sign-in"
            variant: "secondary"
            size: "small"
            label: Shell.text("app.auth.sign_in", Shell.textRevision)
            onClicked: Shell.accountActions.leaveDeviceOnly()
        }
    }
}
