import QtQuick
import QtQuick.Window
import Tarn

Window {
    id: window
    objectName: "app-window"
    width: 1100
    height: 720
    minimumWidth: 360
    minimumHeight: 480
    visible: true
    title: Shell.windowTitle
    color: TarnTheme.revision >= 0 ? TarnTokens.background : "white"
    onWidthChanged: TarnTheme.windowWidth = width
    Component.onCompleted: TarnTheme.windowWidth = width

    RootChain {
        id: root
        objectName: "app-root"
        anchors.fill: parent
        router: Shell.router
    }
}
