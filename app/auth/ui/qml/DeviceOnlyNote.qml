import QtQuick
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// Shown while the device is signed in for calls only: signing in opens the sign-in form.
TarnNotice {
    id: note
    objectName: "device-only-note"
    readonly property int rev: ShellServices.textRevision
    visible: AuthServices.accountActions.deviceOnlyNoteShown
    message: ShellServices.text("app.onboarding.device_only.note", note.rev)
    tone: "info"
    dismissible: true
    dismissTooltip: ShellServices.text("app.onboarding.device_only.dismiss", note.rev)
    onDismissed: AuthServices.accountActions.dismissDeviceOnlyNote()
    action: Component {
        TarnButton {
            objectName: "device-only-sign-in"
            variant: "secondary"
            size: "small"
            label: ShellServices.text("app.auth.sign_in", ShellServices.textRevision)
            onClicked: AuthServices.accountActions.leaveDeviceOnly()
        }
    }
}
