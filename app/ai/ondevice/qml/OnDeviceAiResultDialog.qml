pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Registry

// The result of an on-device AI run: the title, the text (selectable, scrollable, 460 wide),
// the notice that it ran on this computer, and Close. Modal; Escape closes it.
B.Popup {
    id: dialog
    objectName: "ondevice-ai-result"
    property string titleKey: ""
    property string resultText: ""
    readonly property int rev: ShellServices.textRevision
    function show(text, titleKey) {
        dialog.resultText = text
        dialog.titleKey = titleKey
        dialog.open()
    }
    parent: T.Overlay.overlay
    width: parent ? parent.width : 500
    height: parent ? parent.height : 400
    modal: true
    focus: true
    padding: 0
    dim: false
    closePolicy: B.Popup.CloseOnEscape
    onOpened: closeButton.forceActiveFocus()
    background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    TarnDialog {
        anchors.fill: parent
        title: dialog.titleKey !== "" ? ShellServices.text(dialog.titleKey, dialog.rev) : ""
        content: Component {
            Flickable {
                width: Math.min(460, dialog.width - 64)
                height: Math.min(contentHeight, dialog.height / 2)
                contentHeight: body.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: body
                    width: parent.width
                    spacing: 12
                    TextEdit {
                        objectName: "ondevice-ai-text"
                        width: parent.width
                        text: dialog.resultText
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: TarnTokens.textPrimary
                        font: TarnText.fontIn(TarnTheme.state, "body")
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    TarnLabel {
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: ShellServices.text("app.ondevice_ai.notice", dialog.rev)
                        color: TarnTokens.textSecondary
                        textStyle: "caption"
                    }
                }
            }
        }
        actions: [
            TarnButton {
                id: closeButton
                objectName: "ondevice-ai-close"
                size: "small"
                label: ShellServices.text("app.ondevice_ai.close", dialog.rev)
                Accessible.name: label
                onClicked: dialog.close()
            }
        ]
    }
}
