pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn

// The poll composer over the room: question, two to ten options (add, remove from three on),
// several answers, anonymous; Create checks the form and posts the poll, Cancel or Escape
// close it with nothing sent. The keyboard starts on the question.
B.Popup {
    id: popup
    objectName: "chat-poll-popup"
    property PollComposerState composer: null
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 600
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    onAboutToShow: if (popup.composer) popup.composer.reset()
    Connections {
        target: popup.composer
        function onDone() { popup.close() }
        function onToast(key: string) {
            let p = popup.parent
            while (p && !(p as RootOverlayHost)) p = p.parent
            if (p) (p as RootOverlayHost).showToast(Texts.t(key), {})
        }
    }
    TarnDialog {
        id: dialog
        objectName: "chat-poll-composer"
        anchors.fill: parent
        title: Texts.t("app.chat_collab.poll_new")
        content: Component {
            Flickable {
                id: scroller
                width: parent ? parent.width : 400
                height: Math.min(form.implicitHeight, popup.height - 220)
                contentHeight: form.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: form
                    width: scroller.width
                    spacing: 8
                    TarnTextField {
                        id: question
                        width: form.width
                        inputKey: "chat-poll-question"
                        label: Texts.t("app.chat_collab.poll_question")
                        maxLength: 300
                        text: popup.composer ? popup.composer.question : ""
                        onEdited: (text) => popup.composer.question = text
                        Component.onCompleted: question.input.forceActiveFocus()
                    }
                    Repeater {
                        model: popup.composer ? popup.composer.options.length : 0
                        delegate: Row {
                            id: optionRow
                            required property int index
                            width: form.width
                            spacing: 4
                            TarnTextField {
                                width: optionRow.width - (removeButton.visible ? removeButton.width + 4 : 0)
                                inputKey: "chat-poll-option-" + optionRow.index
                                label: Texts.t("app.chat_collab.poll_option", { n: optionRow.index + 1 })
                                maxLength: 100
                                text: popup.composer.options[optionRow.index] || ""
                                onEdited: (text) => popup.composer.setOption(optionRow.index, text)
                            }
                            TarnIconButton {
                                id: removeButton
                                objectName: "chat-poll-remove-" + optionRow.index
                                anchors.bottom: parent.bottom
                                visible: popup.composer.canRemove
                                icon: TarnIcons.close
                                tooltip: Texts.t("app.chat_collab.poll_remove_option")
                                onClicked: popup.composer.removeOption(optionRow.index)
                            }
                        }
                    }
                    TarnButton {
                        objectName: "chat-poll-add-option"
                        visible: popup.composer !== null && popup.composer.canAdd
                        variant: "ghost"
                        size: "small"
                        icon: TarnIcons.plus
                        label: Texts.t("app.chat_collab.poll_add_option")
                        onClicked: popup.composer.addOption()
                    }
                    TarnSwitchRow {
                        objectName: "chat-poll-multiple"
                        width: form.width
                        title: Texts.t("app.chat_collab.poll_allow_multiple")
                        value: popup.composer !== null && popup.composer.multiple
                        onChanged: (value) => popup.composer.multiple = value
                    }
                    TarnSwitchRow {
                        objectName: "chat-poll-anonymous"
                        width: form.width
                        title: Texts.t("app.chat_collab.poll_make_anonymous")
                        value: popup.composer !== null && popup.composer.anonymous
                        onChanged: (value) => popup.composer.anonymous = value
                    }
                    TarnLabel {
                        objectName: "chat-poll-error"
                        visible: popup.composer !== null && popup.composer.errorKey !== ""
                        width: form.width
                        wrapMode: Text.Wrap
                        color: TarnTokens.dangerText
                        text: popup.composer ? Texts.t(popup.composer.errorKey) : ""
                    }
                }
            }
        }
        actions: [
            TarnButton {
                objectName: "chat-poll-cancel"
                variant: "ghost"
                label: Texts.t("app.chat.cancel")
                onClicked: popup.close()
            },
            TarnButton {
                objectName: "chat-poll-create"
                label: Texts.t("app.chat_collab.poll_create")
                loading: popup.composer !== null && popup.composer.busy
                enabled: popup.composer !== null && !popup.composer.busy
                onClicked: popup.composer.create()
            }
        ]
    }
}
