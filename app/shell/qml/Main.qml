import QtQuick
import QtQuick.Window

Window {
    id: window
    objectName: "app-window"
    width: 1100
    height: 720
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: "TarnPhone"

    Item {
        id: root
        objectName: "app-root"
        anchors.fill: parent

        Text {
            anchors.centerIn: parent
            text: window.title
            textFormat: Text.PlainText
            font.pixelSize: 28
        }
    }
}
