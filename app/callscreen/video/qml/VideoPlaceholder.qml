import QtQuick
import Tarn.Design

// Shown on a tile without picture: the avatar and name, and whether video is starting or the
// camera is off.
Column {
    id: holder
    property bool starting: false
    property bool waiting: false
    property string name: ""
    property real avatarSize: 72
    property bool showName: true
    property string startingText: ""
    property string waitingText: ""
    spacing: 8
    TarnAvatar { anchors.horizontalCenter: parent.horizontalCenter; size: holder.avatarSize; name: holder.name }
    TarnLabel {
        objectName: "video-placeholder-name"
        visible: holder.showName && holder.name !== ""
        width: Math.min(implicitWidth, holder.parent ? holder.parent.width - 16 : implicitWidth)
        anchors.horizontalCenter: parent.horizontalCenter
        text: holder.name
        textFormat: Text.PlainText
        textStyle: "headline"
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        maximumLineCount: 2
        elide: Text.ElideRight
        wrapMode: Text.Wrap
    }
    Row {
        objectName: "video-placeholder-starting"
        visible: holder.starting
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        opacity: 0.7
        TarnIcon { code: TarnIcons.video; size: 14; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        TarnLabel { text: holder.startingText; textStyle: "caption"; color: "white" }
    }
    TarnLabel {
        objectName: "video-placeholder-camera-off"
        visible: !holder.starting && holder.waiting
        anchors.horizontalCenter: parent.horizontalCenter
        opacity: 0.7
        text: holder.waitingText
        textStyle: "caption"
        color: "white"
    }
}
