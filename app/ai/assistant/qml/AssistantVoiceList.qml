pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Ai
import Tarn.Design

// The voices with their preview button; tapping a row picks the voice. One preview at a time.
Column {
    id: list
    property AssistantVoicesState voices
    property string selected: ""
    signal picked(string id)
    spacing: 0
    Repeater {
        model: list.voices ? list.voices.voices : null
        delegate: TarnListTile {
            id: row
            required property string voiceId
            required property string voiceName
            objectName: "assistant-voice-" + row.voiceId
            width: list.width
            title: row.voiceName
            tappable: true
            readonly property bool current: list.selected === row.voiceId
            leading: current ? chosenComp : otherComp
            trailing: playComp
            Accessible.role: Accessible.RadioButton
            Accessible.checkable: true
            Accessible.checked: current
            Accessible.name: row.voiceName
            onTapped: list.picked(row.voiceId)
            Component { id: chosenComp; TarnIcon { code: TarnIcons.check; size: 20; color: TarnTokens.accent } }
            Component { id: otherComp; TarnIcon { code: TarnIcons.person; size: 20; color: TarnTokens.textTertiary } }
            Component {
                id: playComp
                Item {
                    width: 36; height: 36
                    TarnSpinner { visible: list.voices.playing === row.voiceId; anchors.centerIn: parent; width: 20; height: 20 }
                    TarnIconButton {
                        objectName: "assistant-voice-play-" + row.voiceId
                        visible: list.voices.playing !== row.voiceId
                        anchors.centerIn: parent
                        icon: TarnIcons.play
                        tooltip: Texts.t("app.assistant.voice_play")
                        enabled: list.voices.playing === ""
                        onClicked: list.voices.play(row.voiceId)
                    }
                }
            }
        }
    }
    TarnLabel {
        objectName: "assistant-voice-play-failed"
        visible: list.voices && list.voices.failed
        width: list.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: TarnTokens.dangerText
        text: Texts.t("app.assistant.voice_play_failed")
    }
}
