pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Auth
import Tarn.Chat
import Tarn.Design

// On a room's details: whether its messages are end-to-end encrypted and, when not, turning it
// on after a confirmation. Tells the page what to show as a toast by its text key.
Item {
    id: section
    property string roomId: ""
    signal toast(string key)
    objectName: "chat-e2e-section"
    visible: enc.loaded
    implicitHeight: box.implicitHeight
    height: visible ? implicitHeight : 0

    RoomEncryptionState {
        id: enc
        roomId: section.roomId
        onToast: (key) => section.toast(key)
    }

    SafetyNumberState { id: safety; roomId: section.roomId }
    // Only asks whether the computer has a camera to scan with.
    QrCameraScanner { id: cameraProbe }

    TarnSection {
        id: box
        width: section.width
        header: Texts.t("app.chat_e2e.section", {})
        Column {
            width: parent ? parent.width : 0
            spacing: 8
            padding: 12
            TarnLabel {
                objectName: "chat-e2e-state"
                width: parent.width - 24
                maximumLineCount: 4
                text: !enc.enabled ? Texts.t("app.chat_e2e.off", {})
                    : !enc.hasGroup ? Texts.t("app.chat_e2e.on_no_keys", {})
                    : enc.verified ? Texts.t("app.chat_e2e.on_verified", {}) : Texts.t("app.chat_e2e.on", {})
            }
            TarnButton {
                objectName: "chat-e2e-enable"
                visible: !enc.enabled
                enabled: enc.canEnable
                variant: "secondary"
                label: Texts.t("app.chat_e2e.turn_on", {})
                onClicked: confirm.open()
            }
            TarnButton {
                objectName: "chat-e2e-verify"
                visible: enc.enabled && enc.hasGroup
                variant: "secondary"
                label: Texts.t("app.chat_e2e.verify", {})
                onClicked: {
                    safety.start()
                    safetySheet.open()
                }
            }
        }
    }

    B.Popup {
        id: confirm
        parent: section.Window.window ? section.Window.window.contentItem : section
        modal: true
        focus: true
        width: Math.min(480, (confirm.parent ? confirm.parent.width : 600) - 32)
        x: ((confirm.parent ? confirm.parent.width : 600) - width) / 2
        y: 96
        padding: 16
        onOpened: cancelButton.forceActiveFocus()
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated }
        Column {
            objectName: "chat-e2e-confirm"
            width: confirm.availableWidth
            spacing: 12
            TarnLabel {
                width: parent.width
                textStyle: "title"
                maximumLineCount: 4
                text: Texts.t("app.chat_x.e2e_enable_title", {})
            }
            TarnLabel {
                width: parent.width
                maximumLineCount: 8
                text: Texts.t("app.chat_x.e2e_enable_body", {})
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                TarnButton {
                    id: cancelButton
                    objectName: "chat-e2e-confirm-no"
                    variant: "ghost"
                    label: Texts.t("app.chat_e2e.cancel", {})
                    onClicked: confirm.close()
                }
                TarnButton {
                    objectName: "chat-e2e-confirm-yes"
                    label: Texts.t("app.chat_x.e2e_enable_confirm", {})
                    onClicked: {
                        confirm.close()
                        enc.enable()
                    }
                }
            }
        }
    }

    // The safety number with the first keyed device of another member, and the user's verdict.
    B.Popup {
        id: safetySheet
        parent: section.Window.window ? section.Window.window.contentItem : section
        modal: true
        focus: true
        width: Math.min(560, (safetySheet.parent ? safetySheet.parent.width : 600) - 32)
        x: ((safetySheet.parent ? safetySheet.parent.width : 600) - width) / 2
        y: 64
        padding: 16
        onOpened: closeButton.forceActiveFocus()
        onClosed: enc.refresh()
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated }
        Column {
            objectName: "chat-e2e-safety"
            width: safetySheet.availableWidth
            spacing: 12
            TarnLabel {
                width: parent.width
                textStyle: "title"
                maximumLineCount: 2
                text: Texts.t("app.chat_x.e2e_safety_title", {})
            }
            TarnSpinner { visible: safety.loading }
            TarnLabel {
                objectName: "chat-e2e-safety-unavailable"
                visible: !safety.loading && !safety.available
                width: parent.width
                maximumLineCount: 4
                text: Texts.t("app.chat_x.e2e_safety_unavailable", { name: safety.peerName })
            }
            TarnLabel {
                visible: safety.available
                width: parent.width
                maximumLineCount: 4
                color: TarnTokens.textSecondary
                text: Texts.t("app.chat_x.e2e_safety_hint", { name: safety.peerName })
            }
            QrCodeView {
                objectName: "chat-e2e-safety-qr"
                visible: safety.available && modules > 0
                anchors.horizontalCenter: parent.horizontalCenter
                width: 176
                height: 176
                text: safety.code
                Accessible.role: Accessible.Graphic
                Accessible.name: Texts.t("app.chat_x.e2e_safety_title", {})
            }
            Flow {
                objectName: "chat-e2e-safety-groups"
                visible: safety.available
                width: parent.width
                spacing: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: safety.spoken
                Repeater {
                    model: safety.groups
                    TarnLabel {
                        required property string modelData
                        textStyle: "title"
                        font.family: "monospace"
                        text: modelData
                    }
                }
            }
            TarnLabel {
                objectName: "chat-e2e-safety-verdict"
                visible: safety.verdict !== ""
                width: parent.width
                maximumLineCount: 4
                color: safety.verdict === "mismatch" ? TarnTokens.dangerText : TarnTokens.textPrimary
                text: safety.verdict === "verified" ? Texts.t("app.chat_x.e2e_safety_verified", {})
                    : safety.verdict === "mismatch" ? Texts.t("app.chat_x.e2e_safety_warning", { name: safety.peerName }) : ""
            }
            TarnButton {
                objectName: "chat-e2e-safety-scan"
                visible: safety.available && cameraProbe.available
                width: parent.width
                expand: true
                variant: "secondary"
                icon: TarnIcons.camera
                label: Texts.t("app.chat_x.e2e_safety_scan", {})
                onClicked: scanPage.open()
            }
            Flow {
                width: parent.width
                spacing: 8
                TarnButton {
                    objectName: "chat-e2e-safety-match"
                    visible: safety.available
                    label: Texts.t("app.chat_x.e2e_safety_match", {})
                    onClicked: safety.confirm(true)
                }
                TarnButton {
                    objectName: "chat-e2e-safety-mismatch"
                    visible: safety.available
                    variant: "secondary"
                    label: Texts.t("app.chat_x.e2e_safety_mismatch", {})
                    onClicked: safety.confirm(false)
                }
                TarnButton {
                    id: closeButton
                    objectName: "chat-e2e-safety-close"
                    variant: "ghost"
                    label: Texts.t("app.chat_e2e.close", {})
                    onClicked: safetySheet.close()
                }
            }
        }
    }

    // The other side's code through the camera, over the whole window. The first code read
    // closes it with the verdict; a camera that cannot start closes it and changes nothing.
    B.Popup {
        id: scanPage
        parent: section.Window.window ? section.Window.window.contentItem : section
        modal: true
        focus: true
        width: parent ? parent.width : 600
        height: parent ? parent.height : 800
        padding: 0
        onOpened: scanClose.forceActiveFocus()
        background: Rectangle { color: TarnTokens.background }
        Item {
            objectName: "chat-e2e-safety-scanner"
            anchors.fill: parent
            TarnLabel {
                id: scanTitle
                x: 16; y: 16
                width: parent.width - 32 - scanClose.width
                textStyle: "title"
                text: Texts.t("app.chat_x.e2e_safety_scan_title", { name: safety.peerName })
            }
            TarnIconButton {
                id: scanClose
                objectName: "chat-e2e-safety-scan-close"
                anchors.right: parent.right; anchors.rightMargin: 8
                y: 8
                icon: TarnIcons.close
                tooltip: Texts.t("app.chat_x.e2e_safety_scan_close", {})
                Accessible.name: tooltip
                onClicked: scanPage.close()
            }
            QrCameraView {
                anchors.top: scanTitle.bottom; anchors.topMargin: 16
                anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
                active: scanPage.opened
                onDetected: (text) => {
                    scanPage.close()
                    safety.confirm(text.trim() === safety.code)
                }
                onFailed: scanPage.close()
            }
        }
    }
}
