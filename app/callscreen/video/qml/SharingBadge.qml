import QtQuick
import Tarn.Design

// Who shares a screen, as a pill over the video.
Rectangle {
    id: badge
    property string text: ""
    property real maxWidth: 360
    width: Math.min(maxWidth, row.implicitWidth + 20)
    height: row.implicitHeight + 10
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.55)
    Row {
        id: row
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        TarnIcon { code: 0xE14F; size: 16; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        TarnLabel {
            width: Math.min(implicitWidth, badge.maxWidth - 42)
            text: badge.text
            textFormat: Text.PlainText
            textStyle: "overline"
            color: "white"
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
