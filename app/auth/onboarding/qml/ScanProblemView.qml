import QtQuick
import Tarn.Design
import Tarn.Shell

// What stands in the way of a scan: the camera's state, or what was wrong with the last
// picture; then the way on to typing the code instead.
Column {
    id: view
    objectName: "scan-problem-view"
    property string textKey: ""
    property int rev: 0
    spacing: 12
    TarnNotice {
        objectName: "scan-problem"
        width: parent.width
        tone: "danger"
        message: view.textKey !== "" ? Shell.text(view.textKey, view.rev) : ""
    }
    TarnButton {
        objectName: "use-code-instead"
        variant: "secondary"
        anchors.horizontalCenter: parent.horizontalCenter
        label: Shell.text("app.onboarding.scan.use_code", view.rev)
        onClicked: Shell.push("/onboarding/code")
    }
}
