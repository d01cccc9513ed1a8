pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// One voice message of the calls hub: the day above the day's first message, then its tile
// with the play button, the caller (bold while new), the meta line, the time and the info button.
// The list decides what a tap, the info button, the play button and a right click do.
Item {
    id: row
    objectName: "calls-vm-row-" + messageId
    required property string rowKey
    required property string messageId
    required property string title
    required property string detail
    required property string folder
    required property string timeText
    required property string day
    required property bool firstOfDay
    property string heading: ""
    property bool playing: false
    // The keyboard's current row, or the message shown in the detail pane.
    property bool selected: false
    signal tapped()
    signal infoRequested()
    signal playRequested()
    // A right click: the message's menu at (x, y) of the row.
    signal menuRequested(real x, real y)
    height: tile.y + tile.height

    TarnLabel {
        objectName: "calls-vm-day-" + row.messageId
        visible: row.heading !== ""
        x: 16
        width: row.width - 32
        height: visible ? 32 : 0
        verticalAlignment: Text.AlignBottom
        textStyle: "caption"
        color: TarnTokens.textSecondary
        text: row.heading
    }
    TarnListTile {
        id: tile
        objectName: "calls-vm-" + row.messageId
        y: row.heading !== "" ? 32 : 0
        width: row.width
        tappable: true
        title: row.title
        titleStyle: row.folder === "new" ? "headline" : "bodyLarge"
        subtitle: row.detail
        subtitleIcon: TarnIcons.voicemail
        // Room for the play button and for the time and info button, which lie above the
        // tile's tap area.
        leading: Component { Item { width: 44; height: 44 } }
        trailing: Component { Item { width: trailingRow.width; height: 44 } }
        onTapped: row.tapped()
        Rectangle {
            anchors.fill: parent
            visible: row.selected
            color: TarnTokens.fillHover
        }
        // Left clicks go on to the tile.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: (mouse) => row.menuRequested(mouse.x, tile.y + mouse.y)
        }
        VoicemailPlayButton {
            objectName: "calls-vm-play-" + row.messageId
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            playing: row.playing
            label: ShellServices.text(row.playing ? "app.vm.pause" : "app.vm.play", ShellServices.textRevision)
            onPressed: row.playRequested()
        }
        Row {
            id: trailingRow
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TarnLabel {
                objectName: "calls-vm-time-" + row.messageId
                anchors.verticalCenter: parent.verticalCenter
                text: row.timeText
                textStyle: "caption"
                color: TarnTokens.textSecondary
            }
            TarnIconButton {
                objectName: "calls-vm-info-" + row.messageId
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.information
                compact: true
                tooltip: ShellServices.text("app.callslist.vm_details", ShellServices.textRevision)
                onClicked: row.infoRequested()
            }
        }
    }
}
