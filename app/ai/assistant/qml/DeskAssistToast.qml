pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Ai
import Tarn.Design
import Tarn.Registry

// Over every page on the desktop, 16 px from the right and bottom edges: the newest screening
// of the call assistant, with its caller, phase, insight, last words, question and the actions.
// Without a screening, or over a live screening page, it takes no space. A live region: screen readers hear its changes.
Item {
    id: root
    objectName: "desk-assist-layer"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return Texts.t("app.deskassist." + key, args || {}) }

    DeskAssistToastState { id: vm }
    Component.onCompleted: vm.start()

    // Made when a screening first shows and kept while it does: most runs never see one.
    TarnPartSlot {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        // Over the live screening page, which offers the same decisions, the toast would cover
        // its action bar: it keeps out of the way there.
        active: vm.shown && !ShellServices.router.location.startsWith("/assistant/live/")
        sourceComponent: panelPart
    }
    Component {
        id: panelPart
        Rectangle {
            id: panel
            objectName: "screening-panel"
            width: Math.min(380, root.width - 32)
            height: content.implicitHeight + 32
            radius: 16
            color: TarnTokens.surfaceElevated
            border.color: TarnTokens.border
            Accessible.role: Accessible.AlertMessage
            Accessible.name: title.text + ", " + state.text
            // Taps inside the panel stay in it.
            MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

            Column {
                id: content
                x: 16; y: 16
                width: parent.width - 32
                spacing: 0

                Row {
                    width: parent.width
                    spacing: 8
                    TarnLabel {
                        id: title
                        objectName: "screening-title"
                        width: parent.width - state.width - 8
                        textStyle: "title"
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: vm.ended ? root.t("toast_ended")
                                       : root.t("toast_title", { who: vm.who !== "" ? vm.who : root.t("unknown_caller") })
                    }
                    TarnLabel {
                        id: state
                        objectName: "screening-state"
                        textStyle: "labelSmall"
                        textFormat: Text.PlainText
                        color: TarnTokens.textSecondary
                        text: root.t(vm.stateKey)
                    }
                }
                Flow {
                    objectName: "screening-insight"
                    visible: vm.intent !== "" || vm.summary !== ""
                    width: parent.width
                    spacing: 4
                    topPadding: 4
                    TarnChip {
                        objectName: "screening-urgent"
                        visible: vm.urgent
                        dense: true
                        label: root.t("urgent")
                    }
                    TarnChip {
                        objectName: "screening-intent"
                        visible: vm.intent !== ""
                        dense: true
                        label: vm.intent !== "" ? Texts.t("app.assistant.intent_" + vm.intent) : ""
                    }
                    TarnLabel {
                        objectName: "screening-summary"
                        visible: vm.summary !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: vm.summary
                    }
                }
                Item { width: 1; height: 8 }
                Column {
                    objectName: "screening-lines"
                    width: parent.width
                    spacing: 2
                    Repeater {
                        model: vm.lines
                        // The speaker in semi-bold, then the words.
                        delegate: Row {
                            id: lineRow
                            required property string whoKey
                            required property string lineText
                            required property int index
                            objectName: "screening-line-" + index
                            readonly property string text: speaker.text + "  " + words.text
                            width: parent.width
                            spacing: 0
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            TarnLabel {
                                id: speaker
                                textFormat: Text.PlainText
                                weightOverride: Font.DemiBold
                                text: root.t(lineRow.whoKey)
                                Accessible.ignored: true
                            }
                            TarnLabel {
                                id: words
                                width: lineRow.width - speaker.width
                                leftPadding: speaker.width > 0 ? 6 : 0
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                                text: lineRow.lineText
                                Accessible.ignored: true
                            }
                        }
                    }
                    TarnLabel {
                        objectName: "screening-partial"
                        visible: vm.partial !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        font.italic: true
                        text: root.t("who_caller") + "  " + vm.partial
                    }
                }
                Item { width: 1; height: 8 }

                // The end: what became of the call, and close.
                Item {
                    visible: vm.ended
                    width: parent.width
                    height: visible ? Math.max(outcome.implicitHeight, close.implicitHeight) : 0
                    TarnLabel {
                        id: outcome
                        objectName: "screening-outcome"
                        width: parent.width - close.width - 8
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: vm.outcomeKey !== "" ? root.t(vm.outcomeKey) : ""
                    }
                    TarnButton {
                        id: close
                        objectName: "screening-close"
                        anchors.right: parent.right
                        variant: "ghost"
                        size: "small"
                        label: root.t("close")
                        onClicked: vm.dismiss()
                    }
                }

                Column {
                    visible: !vm.ended
                    width: parent.width
                    spacing: 0
                    TarnLabel {
                        objectName: "screening-ask"
                        visible: vm.asking
                        width: parent.width
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        text: vm.question !== "" ? vm.question : root.t("ask_default")
                    }
                    Flow {
                        visible: vm.asking
                        width: parent.width
                        spacing: 6
                        topPadding: 4
                        bottomPadding: 8
                        Repeater {
                            model: vm.options
                            delegate: TarnButton {
                                required property string modelData
                                objectName: "screening-option-" + modelData
                                variant: "secondary"
                                size: "small"
                                label: root.t("option_" + modelData)
                                enabled: !vm.busy
                                onClicked: vm.answer(modelData)
                            }
                        }
                    }
                    Flow {
                        width: parent.width
                        spacing: 6
                        TarnButton {
                            objectName: "screening-take"
                            size: "small"
                            label: root.t("answer")
                            enabled: !vm.busy
                            onClicked: vm.take()
                        }
                        TarnButton {
                            objectName: "screening-voicemail"
                            variant: "secondary"; size: "small"
                            label: root.t("voicemail")
                            enabled: !vm.busy
                            onClicked: vm.voicemail()
                        }
                        TarnButton {
                            objectName: "screening-reply"
                            variant: vm.input === "reply" ? "primary" : "secondary"; size: "small"
                            label: root.t("reply")
                            enabled: !vm.busy
                            onClicked: vm.toggleInput("reply")
                        }
                        TarnButton {
                            objectName: "screening-ask-more"
                            variant: vm.input === "ask" ? "primary" : "secondary"; size: "small"
                            label: root.t("ask_more")
                            enabled: !vm.busy
                            onClicked: vm.toggleInput("ask")
                        }
                        TarnButton {
                            objectName: "screening-forward"
                            variant: vm.input === "forward" ? "primary" : "secondary"; size: "small"
                            label: root.t("colleague")
                            enabled: !vm.busy
                            onClicked: vm.toggleInput("forward")
                        }
                        TarnButton {
                            objectName: "screening-block"
                            variant: "danger"; size: "small"
                            label: root.t("block")
                            enabled: !vm.busy
                            onClicked: vm.block()
                        }
                    }
                    Column {
                        visible: vm.input !== "none"
                        width: parent.width
                        spacing: 8
                        topPadding: 8
                        Flow {
                            visible: vm.chips.length > 0
                            width: parent.width
                            spacing: 6
                            Repeater {
                                model: vm.chips
                                delegate: TarnChip {
                                    required property string modelData
                                    objectName: "screening-chip-" + modelData
                                    dense: true
                                    label: root.t(modelData)
                                    onTapped: vm.useChip(label)
                                }
                            }
                        }
                        TarnTextField {
                            id: field
                            objectName: "screening-text"
                            inputKey: "screening-text-input"
                            width: parent.width
                            label: root.t(vm.input === "forward" ? "extension" : "say_label")
                            text: vm.text
                            maxLength: vm.maxLength
                            error: vm.fieldError !== "" ? root.t(vm.fieldError) : ""
                            onEdited: (value) => vm.text = value
                            onSubmitted: vm.sendDeskAssistInput()
                        }
                        TarnButton {
                            objectName: "screening-send"
                            anchors.right: parent.right
                            size: "small"
                            label: root.t(vm.input === "forward" ? "forward" : "send")
                            enabled: !vm.busy
                            onClicked: vm.sendDeskAssistInput()
                        }
                    }
                }
                TarnLabel {
                    objectName: "screening-ack"
                    visible: vm.ackKey !== ""
                    topPadding: 6
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    color: TarnTokens.textSecondary
                    text: vm.ackKey !== "" ? root.t(vm.ackKey) : ""
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
                TarnLabel {
                    objectName: "screening-error"
                    visible: vm.failed
                    topPadding: 6
                    width: parent.width
                    textFormat: Text.PlainText
                    color: TarnTokens.dangerText
                    text: root.t("error")
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                }
            }
        }
    }
}
