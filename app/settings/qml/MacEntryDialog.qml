import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Registry

// Adds a phone by its MAC: the page checks the text (accepted) and either closes the dialog or
// gives the error key back. Escape and Cancel add nothing.
B.Popup {
    id: dialog
    objectName: "lan-mac-dialog"
    property string errorKey: ""
    readonly property int rev: ShellServices.textRevision
    function lt(key) { return ShellServices.text("app.lan_phones." + key, dialog.rev) }
    signal accepted(string text)
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    modal: true
    focus: true
    padding: 20
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: TarnTokens.surfaceElevated; radius: 12 }
    onOpened: {
        dialog.errorKey = ""
        field.text = ""
        field.input.forceActiveFocus()
    }
    Column {
        width: parent.width
        spacing: 12
        TarnLabel { text: dialog.lt("enter_mac"); textStyle: "title" }
        TarnTextField {
            id: field
            objectName: "lan-mac-field"
            width: parent.width
            label: dialog.lt("mac_label")
            help: dialog.lt("mac_hint")
            error: dialog.errorKey !== "" ? ShellServices.text(dialog.errorKey, dialog.rev) : ""
            inputKey: "lan-mac-input"
            onEdited: (text) => field.text = text
            onSubmitted: (text) => dialog.accepted(text)
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TarnButton {
                objectName: "lan-mac-cancel"
                variant: "ghost"
                label: dialog.lt("cancel")
                Accessible.name: label
                onClicked: dialog.close()
            }
            TarnButton {
                objectName: "lan-mac-ok"
                label: dialog.lt("ok")
                Accessible.name: label
                onClicked: dialog.accepted(field.text)
            }
        }
    }
}
