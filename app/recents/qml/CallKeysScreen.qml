pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Recents

// Route "/settings/call-keys": the keys for the call operations and the twelve keypad tones on
// the call screen. A row opens the key dialog; the reset row returns every key to its default.
SimplePage {
    id: page
    objectName: "call-keys-page"
    property var route
    title: Texts.t("app.callkeys.title")

    CallKeysState {
        id: keys
        onNotice: (key) => page.toast(Texts.t(key))
    }
    Component.onCompleted: keys.start()
    function toast(message) {
        TarnItems.showToast(page.parent, message, {})
    }
    function rowTitle(row) { return row.digit !== "" ? Texts.t(row.titleKey, { digit: row.digit }) : Texts.t(row.titleKey) }

    TarnSpinner {
        objectName: "call-keys-loading"
        visible: keys.loading
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.name: Texts.t("app.polish.loading")
    }
    Column {
        width: parent.width
        spacing: 12
        visible: keys.loadFailed
        TarnLabel {
            objectName: "call-keys-load-failed"
            width: parent.width
            wrapMode: Text.Wrap
            text: Texts.t("app.callkeys.load_failed")
        }
        TarnButton {
            objectName: "call-keys-retry"
            variant: "secondary"
            size: "small"
            label: Texts.t("app.hub.retry")
            onClicked: keys.retry()
        }
    }
    Column {
        id: list
        width: parent.width
        spacing: 8
        visible: !keys.loading && !keys.loadFailed
        TarnLabel {
            objectName: "call-keys-hint"
            width: parent.width
            wrapMode: Text.Wrap
            color: TarnTokens.textSecondary
            text: Texts.t("app.callkeys.hint")
        }
        Repeater {
            model: keys.operations
            delegate: keyRow
        }
        Rectangle { width: parent.width; height: 1; color: TarnTokens.border }
        Repeater {
            model: keys.digits
            delegate: keyRow
        }
        Rectangle { width: parent.width; height: 1; color: TarnTokens.border }
        TarnListTile {
            objectName: "call-keys-reset"
            width: parent.width
            tappable: true
            title: Texts.t("app.callkeys.reset")
            onTapped: keys.reset()
        }
    }
    Component {
        id: keyRow
        TarnListTile {
            id: row
            required property var modelData
            objectName: "call-key-" + row.modelData.entry
            width: list.width
            tappable: true
            title: page.rowTitle(row.modelData)
            trailing: Component {
                TarnLabel {
                    objectName: "call-key-char-" + row.modelData.entry
                    text: row.modelData.character
                    font.family: "monospace"
                    textStyle: "bodyLarge"
                }
            }
            onTapped: dialog.ask(row.modelData)
        }
    }

    B.Popup {
        id: dialog
        property var entry: null
        property string problem: ""
        property string fieldText: ""
        property Item fieldInput: null
        function ask(row) {
            entry = row
            problem = ""
            dialog.fieldText = row.character
            open()
        }
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        onOpened: if (dialog.fieldInput) dialog.fieldInput.forceActiveFocus()
        function save() {
            const problem = keys.problemOf(entry.entry, dialog.fieldText)
            dialog.problem = problem
            if (problem !== "") return
            keys.setKey(entry.entry, dialog.fieldText)
            close()
        }
        contentItem: TarnDialog {
            objectName: "call-key-dialog"
            title: dialog.entry ? page.rowTitle(dialog.entry) : ""
            content: Component {
                TarnField {
                    id: keyLabel
                    width: 320
                    label: dialog.entry ? page.rowTitle(dialog.entry) : ""
                    TarnTextField {
                        id: keyField
                        showsLabel: false
                        label: keyLabel.label
                        inputKey: "call-key-field"
                        maxLength: 1
                        text: dialog.fieldText
                        error: dialog.problem !== "" ? Texts.t(dialog.problem) : ""
                        onEdited: (text) => dialog.fieldText = text
                        onSubmitted: dialog.save()
                        Component.onCompleted: dialog.fieldInput = keyField.input
                    }
                }
            }
            actions: [
                TarnButton {
                    objectName: "call-key-cancel"
                    variant: "ghost"
                    size: "small"
                    label: Texts.t("app.callkeys.cancel")
                    onClicked: dialog.close()
                },
                TarnButton {
                    objectName: "call-key-save"
                    size: "small"
                    label: Texts.t("app.callkeys.save")
                    onClicked: dialog.save()
                }
            ]
        }
    }
}
