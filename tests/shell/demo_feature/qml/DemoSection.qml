import QtQuick
import Tarn

// The demo tab's section: one button to the demo page.
Item {
    id: section
    objectName: "demo-section"
    property var tab: ({})
    TarnButton {
        objectName: "demo-open"
        anchors.centerIn: parent
        label: ShellServices.text("app.demo.open", ShellServices.textRevision)
        onClicked: ShellServices.push("/demo")
    }
}
