import QtQuick
import Tarn.Design

// A small hover tooltip under its parent.
Rectangle {
    property alias text: label.text
    property bool shown: false
    visible: shown
    z: 10
    anchors.top: parent.bottom
    anchors.horizontalCenter: parent.horizontalCenter
    width: label.implicitWidth + 16
    height: 24
    radius: 6
    color: TarnTokens.textPrimary
    Accessible.ignored: true
    TarnLabel { id: label; anchors.centerIn: parent; textStyle: "caption"; color: TarnTokens.surface }
}
