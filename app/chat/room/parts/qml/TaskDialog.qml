pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Chat
import Tarn.Design

// A task from a message: the provider (one choice), the title proposed from the message and,
// for the CRM, a contact number. Create hands the task to the server and closes; Cancel or
// Escape close it with nothing sent. The keyboard starts on the title.
B.Popup {
    id: popup
    objectName: "chat-task-popup"
    property TaskDialogState dialog: null
    // An item inside the window's overlay host, which shows the toasts (the popup itself sits
    // in the window's overlay, outside it).
    property Item host: null
    parent: T.Overlay.overlay
    width: parent ? parent.width : 440
    height: parent ? parent.height : 600
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    // The providers as a JavaScript array, for the choice's options.
    readonly property var providerList: popup.dialog ? popup.dialog.providers : []
    Connections {
        target: popup.dialog
        function onOpened() { popup.open() }
        function onDone() { popup.close() }
        function onToast(key: string) {
            TarnItems.showToast(popup.host, Texts.t(key), {})
        }
    }
    TarnDialog {
        objectName: "chat-task-dialog"
        anchors.fill: parent
        title: Texts.t("app.chat_collab.task_title")
        content: Component {
            Column {
                id: form
                width: parent ? parent.width : 400
                spacing: 12
                TarnSegmented {
                    objectName: "chat-task-providers"
                    width: form.width
                    options: popup.providerList.map((p) => ({ key: "chat-task-provider-" + p, value: p, label: Texts.t(popup.dialog.labelKey(p)) }))
                    selected: popup.dialog ? popup.dialog.provider : ""
                    onChanged: (value) => popup.dialog.provider = value
                }
                TarnTextField {
                    id: nameField
                    width: form.width
                    inputKey: "chat-task-name"
                    label: Texts.t("app.chat_collab.task_name")
                    maxLength: 200
                    text: popup.dialog ? popup.dialog.title : ""
                    onEdited: (text) => popup.dialog.title = text
                    onSubmitted: popup.dialog.create()
                    Component.onCompleted: nameField.input.forceActiveFocus()
                }
                TarnTextField {
                    visible: popup.dialog !== null && popup.dialog.asksContact
                    width: form.width
                    inputKey: "chat-task-contact"
                    label: Texts.t("app.chat_collab.task_contact")
                    tabularFigures: true
                    text: popup.dialog ? popup.dialog.contact : ""
                    onEdited: (text) => popup.dialog.contact = text
                    onSubmitted: popup.dialog.create()
                }
            }
        }
        actions: [
            TarnButton {
                objectName: "chat-task-cancel"
                variant: "ghost"
                label: Texts.t("app.chat.cancel")
                onClicked: popup.close()
            },
            TarnButton {
                objectName: "chat-task-create"
                label: Texts.t("app.chat_collab.task_create")
                onClicked: popup.dialog.create()
            }
        ]
    }
}
