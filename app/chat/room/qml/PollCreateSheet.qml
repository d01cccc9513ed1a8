pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// The poll form: a question, two to ten options, several answers or one, anonymous or not,
// and when it closes (none: the poll stays open until closed by hand).
// "Create" hands the form to the room screen, which checks it (the problem shows under the
// form, which stays open) and sends it.
B.Popup {
    id: popup
    property ChatRoomScreenState screen: null
    property Item restoreFocus: null
    // The options' texts as typed (a new option rebuilds the fields from them).
    property var optionTexts: ["", ""]
    property string problemKey: ""
    // The closing moment in ms, 0 for none.
    property double closesAt: 0
    property bool pickingClose: false
    modal: true
    focus: true
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? Math.max(16, (parent.height - implicitHeight) / 2) : 0
    padding: 16
    onAboutToShow: {
        popup.problemKey = ""
        popup.optionTexts = ["", ""]
        question.text = ""
        multiple.value = false
        anonymous.value = false
        popup.closesAt = 0
        popup.pickingClose = false
    }
    onOpened: question.forceActiveFocus()
    onClosed: if (popup.restoreFocus) popup.restoreFocus.forceActiveFocus()
    background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
    RoomClock { id: clock }
    // The options as the fields hold them now.
    function typedOptions() {
        const out = []
        for (let i = 0; i < options_.count; ++i) {
            const field = options_.itemAt(i) as B.TextField
            out.push(field ? field.text : "")
        }
        return out
    }
    function create() {
        if (!popup.screen) return
        popup.problemKey = popup.screen.composer.createPoll(question.text, popup.typedOptions(), multiple.value, anonymous.value, popup.closesAt)
        if (popup.problemKey === "") popup.close()
    }

    Column {
        id: column
        objectName: "chat-poll-form"
        width: popup.availableWidth
        spacing: 8
        TarnLabel { textStyle: "headline"; text: Texts.t("app.chat_collab.poll_new") }
        B.TextField {
            id: question
            objectName: "chat-poll-question"
            width: column.width
            maximumLength: 300
            placeholderText: Texts.t("app.chat_collab.poll_question")
            color: TarnTokens.textPrimary
            placeholderTextColor: TarnTokens.textTertiary
            Accessible.name: Texts.t("app.chat_collab.poll_question")
            background: Rectangle { radius: 10; color: TarnTokens.fill; border.color: question.activeFocus ? TarnTokens.focusRing : TarnTokens.border }
            onAccepted: { const first = options_.itemAt(0) as B.TextField; if (first) first.forceActiveFocus() }
        }
        Repeater {
            id: options_
            model: popup.optionTexts.length
            delegate: B.TextField {
                id: option
                required property int index
                objectName: "chat-poll-option-" + option.index
                width: column.width
                placeholderText: Texts.t("app.chat_collab.poll_option", { n: option.index + 1 })
                color: TarnTokens.textPrimary
                placeholderTextColor: TarnTokens.textTertiary
                Accessible.name: Texts.t("app.chat_collab.poll_option", { n: option.index + 1 })
                background: Rectangle { radius: 10; color: TarnTokens.fill; border.color: option.activeFocus ? TarnTokens.focusRing : TarnTokens.border }
                maximumLength: 100
                rightPadding: removeOption.visible ? removeOption.width + 4 : 6
                Component.onCompleted: option.text = popup.optionTexts[option.index]
                TarnIconButton {
                    id: removeOption
                    objectName: "chat-poll-remove-" + option.index
                    // Two options stay at the least.
                    visible: popup.optionTexts.length >= 3
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: TarnIcons.close
                    tooltip: Texts.t("app.chat_collab.poll_remove_option")
                    onClicked: {
                        const texts = popup.typedOptions()
                        texts.splice(option.index, 1)
                        popup.optionTexts = texts
                    }
                }
                onAccepted: {
                    const next = options_.itemAt(option.index + 1) as B.TextField
                    if (next) next.forceActiveFocus()
                    else popup.create()
                }
            }
        }
        TarnButton {
            objectName: "chat-poll-add"
            visible: popup.optionTexts.length < 10
            variant: "ghost"
            size: "small"
            label: Texts.t("app.chat_collab.poll_add_option")
            onClicked: {
                popup.optionTexts = popup.typedOptions().concat([""])
                const added = options_.itemAt(popup.optionTexts.length - 1) as B.TextField
                if (added) added.forceActiveFocus()
            }
        }
        TarnSwitchRow {
            id: multiple
            objectName: "chat-poll-multiple"
            width: column.width
            title: Texts.t("app.chat_collab.poll_form_multiple")
            onChanged: (value) => multiple.value = value
        }
        TarnSwitchRow {
            id: anonymous
            objectName: "chat-poll-anonymous"
            width: column.width
            title: Texts.t("app.chat_collab.poll_form_anonymous")
            onChanged: (value) => anonymous.value = value
        }
        Row {
            width: column.width
            TarnListTile {
                id: closesRow
                objectName: "chat-poll-closes"
                width: parent.width - (clearClose.visible ? clearClose.width : 0)
                title: Texts.t("app.chat_collab.poll_close_time")
                subtitle: popup.closesAt > 0 ? clock.timeLabel(popup.closesAt) : Texts.t("app.chat_collab.poll_no_close")
                tappable: true
                onTapped: {
                    popup.pickingClose = true
                    closePicker.start(popup.closesAt)
                }
            }
            TarnIconButton {
                id: clearClose
                objectName: "chat-poll-closes-clear"
                visible: popup.closesAt > 0
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.close
                tooltip: Texts.t("app.chat_collab.poll_no_close")
                onClicked: {
                    popup.closesAt = 0
                    closesRow.forceActiveFocus()
                }
            }
        }
        RoomTimePicker {
            id: closePicker
            keyPrefix: "chat-poll-pick"
            visible: popup.pickingClose
            width: column.width
            onPicked: (at) => {
                popup.closesAt = at
                popup.pickingClose = false
                closesRow.forceActiveFocus()
            }
            onCancelled: {
                popup.pickingClose = false
                closesRow.forceActiveFocus()
            }
        }
        TarnLabel {
            objectName: "chat-poll-problem"
            visible: popup.problemKey !== ""
            width: column.width
            color: TarnTokens.dangerText
            text: popup.problemKey !== "" ? Texts.t(popup.problemKey) : ""
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TarnButton {
                objectName: "chat-poll-cancel"
                variant: "ghost"
                label: Texts.t("app.chat.cancel")
                onClicked: popup.close()
            }
            TarnButton {
                objectName: "chat-poll-create"
                label: Texts.t("app.chat_collab.poll_create")
                onClicked: popup.create()
            }
        }
    }
}
