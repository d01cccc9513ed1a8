pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// A poll under its message: question, kind, one row per option with its share, state and the
// who-voted and close buttons. Taps are reported; the room votes and closes.
Rectangle {
    id: card
    property var deco: ({})
    property int rev: ShellServices.textRevision
    function tr(key: string, args): string { return ShellServices.text(key, card.rev, args || {}) }
    property bool whoOffered: false  // a screen that can show the voters sets it
    signal vote(int index)
    signal closePoll()
    signal whoVoted()
    objectName: "chat-poll-" + (deco.id || "")
    implicitWidth: 320
    implicitHeight: pollColumn.implicitHeight + 16
    radius: 8
    color: TarnTokens.surface
    border.width: 1
    border.color: Qt.rgba(TarnTokens.border.r, TarnTokens.border.g, TarnTokens.border.b, 0.5)

    Column {
        id: pollColumn
        x: 8; y: 8
        width: card.width - 16
        spacing: 0
        Row {
            width: parent.width
            spacing: 4
            TarnIcon { code: TarnIcons.check; size: 16; anchors.verticalCenter: parent.verticalCenter }
            TarnLabel {
                width: parent.width - 20
                textStyle: "headline"
                maximumLineCount: 3
                wrapMode: Text.Wrap
                text: card.deco.question || ""
            }
        }
        TarnLabel {
            objectName: "chat-poll-kind-" + (card.deco.id || "")
            width: parent.width
            textStyle: "caption"
            color: TarnTokens.textSecondary
            text: (card.deco.kindLine || []).map(p => card.tr(p.key, p.args)).join(" · ")
        }
        Item { width: 1; height: 4 }
        Repeater {
            model: card.deco.options || []
            delegate: Item {
                id: option
                required property var modelData
                objectName: "chat-poll-" + card.deco.id + "-option-" + modelData.index
                width: pollColumn.width
                height: optionColumn.implicitHeight + 6
                Accessible.role: card.deco.open ? Accessible.Button : Accessible.StaticText
                Accessible.name: card.tr("app.chat_collab.poll_option_label",
                                         { option: modelData.text, percent: modelData.percent, count: modelData.votes })
                Accessible.checked: modelData.voted
                Accessible.onPressAction: if (card.deco.open) card.vote(modelData.index)
                Column {
                    id: optionColumn
                    y: 3
                    width: parent.width
                    spacing: 2
                    Row {
                        width: parent.width
                        spacing: 4
                        TarnLabel {
                            width: 18
                            horizontalAlignment: Text.AlignHCenter
                            color: option.modelData.voted ? TarnTokens.accentText : TarnTokens.textSecondary
                            text: card.deco.multiple ? (option.modelData.voted ? "☑" : "☐")
                                                     : (option.modelData.voted ? "◉" : "○")
                        }
                        TarnLabel {
                            width: parent.width - 22 - percentLabel.width - 4
                            text: option.modelData.text
                        }
                        TarnLabel {
                            id: percentLabel
                            objectName: "chat-poll-" + card.deco.id + "-percent-" + option.modelData.index
                            textStyle: "label"
                            text: option.modelData.percent + "%"
                        }
                    }
                    Rectangle {
                        width: parent.width; height: 4; radius: 2
                        color: TarnTokens.fill
                        Rectangle {
                            width: parent.width * option.modelData.percent / 100; height: parent.height; radius: 2
                            color: option.modelData.voted ? TarnTokens.accent : TarnTokens.textTertiary
                        }
                    }
                }
                TapHandler {
                    enabled: card.deco.open === true
                    onTapped: card.vote(option.modelData.index)
                }
            }
        }
        Flow {
            width: parent.width
            spacing: 8
            TarnLabel {
                objectName: "chat-poll-state-" + (card.deco.id || "")
                textStyle: "caption"
                color: TarnTokens.textSecondary
                height: 32
                text: card.deco.state ? card.tr(card.deco.state.key, card.deco.state.args) : ""
            }
            TarnButton {
                visible: card.deco.canWho === true && card.whoOffered
                objectName: "chat-poll-voters-" + (card.deco.id || "")
                variant: "ghost"; size: "small"
                label: card.tr("app.chat_collab.poll_who")
                onClicked: card.whoVoted()
            }
            TarnButton {
                visible: card.deco.canClose === true
                objectName: "chat-poll-close-" + (card.deco.id || "")
                variant: "ghost"; size: "small"
                label: card.tr("app.chat_collab.poll_close")
                onClicked: card.closePoll()
            }
        }
    }
}
