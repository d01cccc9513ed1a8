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
        label: Shell.text("app.demo.open", Shell.textRevision)
        onClicked: Shell.push("/demo")
    }
}
