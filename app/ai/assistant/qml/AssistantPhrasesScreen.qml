pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Ai
import Tarn.Design

// Route "/assistant/phrases": what the assistant says to callers; a phrase is given an own text
// or reset to the server's in a dialog, and each save sends every own text.
SimplePage {
    id: page
    objectName: "assistant-phrases"
    property var route
    title: Texts.t("app.assistant.phrases")

    AssistantPhrasesState {
        id: st
        onNotice: (key) => TarnItems.showToast(page.parent, Texts.t(key), {})
        onEditingChanged: {
            if (st.editingId !== "" && !dialog.opened) { dialog.fieldText = st.editingText; dialog.open() }
            if (st.editingId === "" && dialog.opened) dialog.close()
        }
    }
    Component.onCompleted: st.load()

    TarnEmptyState {
        objectName: "assistant-phrases-failed"
        visible: st.phase === "failed"
        width: parent.width
        icon: TarnIcons.warning
        title: Texts.t("app.assistant.load_failed")
    }
    TarnSpinner {
        visible: st.phase === "loading"
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.name: Texts.t("app.polish.loading")
    }
    TarnLabel {
        objectName: "assistant-phrases-hint"
        visible: st.phase === "ready"
        width: parent.width
        wrapMode: Text.Wrap
        maximumLineCount: 6
        color: TarnTokens.textSecondary
        text: Texts.t("app.assistant.phrases_page_hint", { placeholders: st.placeholders })
    }
    TarnSection {
        visible: st.phase === "ready"
        width: parent.width
        Repeater {
            model: st.phrases
            delegate: TarnListTile {
                id: row
                required property string phraseId
                required property string phraseText
                required property bool overridden
                objectName: "assistant-phrase-" + row.phraseId
                width: parent ? parent.width : 0
                title: row.phraseText
                titleMaxLines: 3
                subtitle: row.overridden ? Texts.t("app.assistant.phrase_own") : ""
                tappable: true
                chevron: true
                Accessible.name: row.overridden ? row.phraseText + ", " + subtitle : row.phraseText
                onTapped: st.edit(row.phraseId)
            }
        }
    }

    B.Popup {
        id: dialog
        property string fieldText: ""
        property Item fieldInput: null
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true; focus: true; padding: 0; dim: false
        closePolicy: B.Popup.CloseOnEscape
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        onOpened: if (dialog.fieldInput) dialog.fieldInput.forceActiveFocus()
        onClosed: if (st.editingId !== "") st.cancel()
        contentItem: TarnDialog {
            objectName: "assistant-phrase-dialog"
            content: Component {
                Column {
                    width: 340
                    spacing: 8
                    TarnField {
                        id: fieldLabel
                        width: parent.width
                        label: Texts.t("app.assistant.phrase_own")
                        TarnTextField {
                            id: field
                            showsLabel: false
                            label: fieldLabel.label
                            inputKey: "assistant-phrase-field"
                            maxLength: 300
                            maxLines: 4
                            text: dialog.fieldText
                            onEdited: (text) => dialog.fieldText = text
                            Component.onCompleted: dialog.fieldInput = field.input
                        }
                    }
                    TarnLabel {
                        objectName: "assistant-phrase-default"
                        width: parent.width
                        wrapMode: Text.Wrap
                        maximumLineCount: 6
                        color: TarnTokens.textSecondary
                        text: Texts.t("app.assistant.phrase_default", { text: st.editingDefault })
                    }
                }
            }
            actions: [
                TarnButton {
                    objectName: "assistant-phrase-reset"
                    variant: "ghost"; size: "small"
                    label: Texts.t("app.assistant.phrase_reset")
                    onClicked: st.finish("")
                },
                TarnButton {
                    objectName: "assistant-phrase-save"
                    size: "small"
                    label: Texts.t("app.assistant.save")
                    onClicked: st.finish(dialog.fieldText)
                }
            ]
        }
    }
}
