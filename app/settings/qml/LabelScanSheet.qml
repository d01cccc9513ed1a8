import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// Reads a phone's MAC from the codes on its label or box (QR or barcode) with the camera, over the
// whole window.
// The page checks each code (accepted); a code without a MAC says so and the camera stays on.
// Escape and the close button add nothing.
B.Popup {
    id: sheet
    property string problemKey: ""
    property bool done: false
    readonly property int rev: ShellServices.textRevision
    function lt(key) { return ShellServices.text("app.lan_phones." + key, sheet.rev) }
    // The page's answer: "" when the code held a MAC (the sheet closes), else the text key.
    signal accepted(string text)
    parent: T.Overlay.overlay
    x: 0; y: 0
    width: parent ? parent.width : 600
    height: parent ? parent.height : 800
    modal: true
    focus: true
    padding: 0
    closePolicy: B.Popup.CloseOnEscape
    background: Rectangle { color: TarnTokens.background }
    onOpened: {
        sheet.problemKey = ""
        sheet.done = false
        closeButton.forceActiveFocus()
    }
    function refuse(key) { sheet.problemKey = key }
    function finish() {
        sheet.done = true
        sheet.close()
    }
    Item {
        objectName: "lan-label-sheet"
        anchors.fill: parent
        TarnLabel {
            id: title
            x: 16; y: 16
            width: parent.width - 32 - closeButton.width
            textStyle: "title"
            text: sheet.lt("label_title")
        }
        TarnIconButton {
            id: closeButton
            objectName: "lan-label-close"
            anchors.right: parent.right; anchors.rightMargin: 8
            y: 8
            icon: TarnIcons.close
            tooltip: ShellServices.text("app.common.close", sheet.rev)
            Accessible.name: tooltip
            onClicked: sheet.close()
        }
        QrCameraView {
            anchors.top: title.bottom; anchors.topMargin: 16
            anchors.left: parent.left; anchors.right: parent.right
            anchors.bottom: problem.top; anchors.bottomMargin: problem.visible ? 12 : 0
            active: sheet.opened
            single: false
            labels: true
            onDetected: (text) => { if (!sheet.done) sheet.accepted(text) }
            onFailed: (kind) => sheet.problemKey = kind === "denied" ? "app.lan_phones.camera_denied"
                                                                      : "app.lan_phones.camera_unavailable"
        }
        TarnLabel {
            id: problem
            objectName: "lan-label-problem"
            visible: sheet.problemKey !== ""
            anchors.bottom: parent.bottom; anchors.bottomMargin: 16
            x: 16; width: parent.width - 32
            wrapMode: Text.Wrap
            color: TarnTokens.dangerText
            text: sheet.problemKey !== "" ? ShellServices.text(sheet.problemKey, sheet.rev) : ""
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
}
