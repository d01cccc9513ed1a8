pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Voicemail

// The selected message beside the list: caller, date, call back, play with its scrubber and the
// message's menu; a placeholder while none is selected.
Item {
    id: pane
    property voicemailMessageDetail detail
    property bool playing: false
    property real position: 0
    property real length: 0
    property var texts: ({})
    signal playRequested()
    signal seekRequested(real ms)
    signal chosen(string value)
    readonly property bool shown: pane.detail.shown

    TarnEmptyState {
        objectName: "vm-detail-none"
        visible: !pane.shown
        width: parent.width
        height: 240
        y: 40
        icon: TarnIcons.voicemail
        title: pane.texts.select || ""
        message: pane.texts.selectHint || ""
    }
    Column {
        objectName: pane.shown ? "vm-detail-" + pane.detail.messageId : "vm-detail-empty"
        visible: pane.shown
        x: 24; y: 24
        width: parent.width - 48
        spacing: 12
        TarnLabel {
            objectName: "vm-detail-title"
            width: parent.width
            textFormat: Text.PlainText
            textStyle: "headline"
            elide: Text.ElideRight
            text: pane.detail.title || ""
        }
        TarnLabel {
            objectName: "vm-detail-subtitle"
            width: parent.width
            textFormat: Text.PlainText
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: pane.detail.subtitle || ""
        }
        Row {
            spacing: 8
            TarnButton {
                objectName: "vm-detail-call"
                visible: (pane.detail.number || "") !== ""
                label: pane.texts.callBack || ""
                onClicked: pane.chosen("call")
            }
            TarnButton {
                objectName: "vm-detail-play"
                variant: "secondary"
                label: pane.playing ? (pane.texts.pause || "") : (pane.texts.play || "")
                onClicked: pane.playRequested()
            }
            MenuButton {
                objectName: "vm-detail-menu"
                items: (pane.detail.choices || []).filter(c => c.value !== "call")
                onChosen: (value) => pane.chosen(value)
            }
        }
        AudioScrubber {
            objectName: "vm-detail-scrub-" + (pane.detail.messageId || "")
            width: parent.width
            position: pane.position
            duration: pane.length
            playing: pane.playing
            playLabel: pane.texts.play || ""
            pauseLabel: pane.texts.pause || ""
            scrubLabel: pane.texts.scrub || ""
            onTogglePlay: pane.playRequested()
            onSeek: (ms) => pane.seekRequested(ms)
        }
    }
}
