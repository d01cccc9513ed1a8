import QtQuick
import Tarn.Auth
import Tarn.Registry

// Shows the step-up dialog that AuthServices.stepUp has open (none most of the time) above the app,
// and its toasts on the root overlay.
Item {
    id: host
    objectName: "stepup-host"
    property var overlay: null
    readonly property var prompter: AuthServices.stepUp

    Component.onCompleted: host.prompter.hosted = true
    Component.onDestruction: host.prompter.hosted = false
    Connections {
        target: host.prompter
        function onToastRequested(textKey) {
            if (host.overlay) host.overlay.showToast(ShellServices.text(textKey, ShellServices.textRevision), { "kind": "error" })
        }
    }
    // By address, so that the dialog's files are compiled when one first opens, not with the
    // root view. Each opening makes it anew, bound to the dialog open then.
    Loader {
        id: slot
        anchors.fill: parent
        active: host.prompter.dialog !== null
        visible: active
        focus: active
        Component.onCompleted: slot.setSource("qrc:/Tarn/Auth/StepUpDialog.qml",
                                              { "model": Qt.binding(() => AuthServices.stepUp.dialog) })
    }
}
