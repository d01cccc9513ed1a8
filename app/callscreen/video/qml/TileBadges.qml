import QtQuick
import Tarn.Design

// The badge row at the bottom left of a participant tile; nothing when it has nothing to say.
Rectangle {
    id: badges
    property string name: ""
    property bool pinned: false
    property bool muted: false
    property bool sharing: false
    property bool showName: false
    property real maxWidth: 200
    visible: showName || pinned || muted || sharing
    width: Math.min(maxWidth, row.implicitWidth + 12)
    height: row.implicitHeight + 6
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.55)
    Row {
        id: row
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        TarnIcon { visible: badges.sharing; code: 0xE14F; size: 12; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        TarnIcon { visible: badges.pinned; code: 0xE259; size: 12; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        TarnIcon { objectName: "video-tile-muted"; visible: badges.muted; code: TarnIcons.micOff; size: 12; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        TarnLabel {
            objectName: "video-tile-name"
            visible: badges.showName
            width: Math.min(implicitWidth, badges.maxWidth - 40)
            text: badges.name
            textFormat: Text.PlainText
            textStyle: "overline"
            color: "white"
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
        }
    }
}
