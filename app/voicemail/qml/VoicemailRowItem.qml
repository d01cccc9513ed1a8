pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// One message of the voicemail screen: the play button, the caller (bold with a dot while new),
// the date with urgent and who handles it, the length and the menu. Narrow, the playing message
// has its scrubber below; wide, a tap selects the message for the pane.
Item {
    id: row
    objectName: "vm-" + messageId
    required property int index
    required property string messageId
    required property string title
    required property string subtitle
    required property string duration
    required property real durationMs
    required property bool isNew
    required property bool urgent
    required property var choices
    property bool wide: false
    property bool selectedRow: false
    property bool playingRow: false
    property bool playing: false
    property real position: 0
    property real length: 0
    property string playText: ""
    property string pauseText: ""
    property string scrubText: ""
    property string moreText: ""
    signal playRequested()
    signal seekRequested(real ms)
    signal chosen(string value)
    signal tapped()
    height: tile.height + (scrub.visible ? scrub.height + 8 : 0)
    Accessible.role: Accessible.ListItem
    Accessible.name: title + ", " + subtitle + ", " + duration
    Accessible.onPressAction: row.playRequested()

    Rectangle {
        id: tile
        width: parent.width
        height: 64
        color: row.selectedRow && row.wide ? TarnTokens.accentSubtle : "transparent"
        TapHandler { onTapped: row.tapped() }
        TarnIconButton {
            id: play
            objectName: "vm-play-" + row.messageId
            x: 8; anchors.verticalCenter: parent.verticalCenter
            width: 44; height: 44
            icon: row.playing ? TarnIcons.pause : TarnIcons.play
            tooltip: row.playing ? row.pauseText : row.playText
            onClicked: row.playRequested()
        }
        Rectangle {
            id: dot
            visible: row.isNew
            x: play.x + play.width + 6; anchors.verticalCenter: titleLabel.verticalCenter
            width: 8; height: 8; radius: 4
            color: TarnTokens.accent
        }
        TarnLabel {
            id: titleLabel
            objectName: "vm-title-" + row.messageId
            x: play.x + play.width + (row.isNew ? 20 : 8); y: 12
            width: lengthLabel.x - x - 8
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: row.title
            font.weight: row.isNew ? 600 : 400
        }
        TarnLabel {
            objectName: "vm-subtitle-" + row.messageId
            x: play.x + play.width + 8; y: titleLabel.y + titleLabel.height + 2
            width: lengthLabel.x - x - 8
            elide: Text.ElideRight
            textFormat: Text.PlainText
            textStyle: "caption"
            color: row.urgent ? TarnTokens.warningText : TarnTokens.textSecondary
            text: row.subtitle
        }
        TarnLabel {
            id: lengthLabel
            x: menu.x - width - 8; anchors.verticalCenter: parent.verticalCenter
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: row.duration
        }
        MenuButton {
            id: menu
            objectName: "vm-menu-" + row.messageId
            x: parent.width - width - 8; anchors.verticalCenter: parent.verticalCenter
            tooltip: row.moreText
            items: row.choices
            onChosen: (value) => row.chosen(value)
        }
    }
    AudioScrubber {
        id: scrub
        objectName: "vm-scrub-" + row.messageId
        y: tile.height + 4
        x: 12; width: parent.width - 24
        visible: !row.wide && row.playingRow
        position: row.position
        duration: row.length
        playing: row.playing
        playLabel: row.playText
        pauseLabel: row.pauseText
        scrubLabel: row.scrubText
        onTogglePlay: row.playRequested()
        onSeek: (ms) => row.seekRequested(ms)
    }
}
