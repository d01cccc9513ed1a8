import QtQuick
import Tarn.Design
import Tarn.Registry

// What stands in the way of a scan: the camera's state, or what was wrong with the last
// picture; the camera's way on where there is one (ask again, or the system's settings), then
// the way on to typing the code instead.
Column {
    id: view
    objectName: "scan-problem-view"
    property string textKey: ""
    // "allow-camera", "open-settings" or "".
    property string action: ""
    property int rev: 0
    signal allowCamera()
    signal openSettings()
    spacing: 12
    TarnNotice {
        objectName: "scan-problem"
        width: parent.width
        tone: "danger"
        message: view.textKey !== "" ? ShellServices.text(view.textKey, view.rev) : ""
    }
    TarnButton {
        objectName: view.action
        visible: view.action !== ""
        expand: true
        label: ShellServices.text(view.action === "open-settings" ? "app.onboarding.open_settings"
                                                          : "app.onboarding.scan.allow_camera", view.rev)
        onClicked: view.action === "open-settings" ? view.openSettings() : view.allowCamera()
    }
    TarnButton {
        objectName: "use-code-instead"
        variant: "secondary"
        anchors.horizontalCenter: parent.horizontalCenter
        label: ShellServices.text("app.onboarding.scan.use_code", view.rev)
        onClicked: ShellServices.push("/onboarding/code")
    }
}
