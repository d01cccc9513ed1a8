pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tarn.Core
import Tarn.Design
import Tarn.Platform
import Tarn.Recents
import Tarn.Registry

// The dial pad: the grouped number field (typing, paste, Return), the paste offer, the twelve
// keys (always appending at the end; a long press on 0 gives "+"), the call button (or redial)
// and backspace (a long press clears); with nothing typed, the parked calls to pick up. Every
// decision is the view-model's.
Item {
    id: dialPad
    objectName: "dial-pad"
    property alias padState: pad
    // The height the pad is seen in (its view's, when it scrolls): the keys shrink to fit it, so
    // the call button stays in sight in a short window.
    property real room: height
    readonly property bool roomy: dialPad.room >= 700
    readonly property bool tight: dialPad.room < 620
    implicitHeight: column.implicitHeight + (dialPad.tight ? 16 : 32)
    // Short results go to the root overlay's toast.
    function toast(message) {
        TarnItems.showToast(dialPad.parent, message, { "kind": "error" })
    }

    DialPadState { id: pad }
    Component.onCompleted: {
        pad.start()
        field.sync(-1)
        focusLater.restart()
    }
    // Opening the keypad puts the keyboard in the number, once the pad is in the window; not
    // when the user moves along the tabs by keyboard (Tab goes on into the number from there),
    // nor away from another field or a dialog that has it (a prompt over the page).
    Timer {
        id: focusLater
        interval: 0
        onTriggered: {
            const now = dialPad.Window.activeFocusItem
            if (now instanceof TextInput || now instanceof TextEdit) return
            for (let p = now; p; p = p.parent)
                if (p.objectName.startsWith("shell-tab-") || p === dialPad.T.Overlay.overlay) return
            field.forceActiveFocus()
        }
    }
    Connections {
        target: pad
        function onChanged() { field.sync(-1) }
        function onPasteInvalid() { dialPad.toast(Texts.t("app.dialer.paste_invalid")) }
    }

    // With two or more saved accounts: from which one calls go out, and the picker to change it.
    ScreenStateHost { id: accountsHost; screen: "AccountsSection" }
    AccountPicker { id: accountPicker; accounts: accountsHost.state }

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 360)
        spacing: dialPad.tight ? 8 : 12

        AccountSelector {
            width: parent.width
            accounts: accountsHost.state
            onPickRequested: accountPicker.open()
        }

        // Push-to-talk's strip, when that feature is built in (it shows nothing until its
        // channels are loaded).
        Loader {
            objectName: "dialer-ptt-slot"
            readonly property string page: ShellServices.featurePage("dialer-ptt")
            active: page !== ""
            width: parent.width
            source: page
        }

        Item {
            width: parent.width
            height: 56
            TextInput {
                id: field
                objectName: "dialer-number"
                property string shown: ""
                anchors.fill: parent
                horizontalAlignment: TextInput.AlignHCenter
                verticalAlignment: TextInput.AlignVCenter
                color: TarnTokens.textPrimary
                selectionColor: TarnTokens.accentSubtle
                selectedTextColor: TarnTokens.textPrimary
                font.pixelSize: pad.fontSize
                font.weight: Font.Light
                font.letterSpacing: 0.5
                clip: true
                focus: true
                activeFocusOnTab: true
                selectByMouse: true
                Accessible.role: Accessible.EditableText
                Accessible.name: Texts.t("app.phone.dial_hint")
                // Puts the grouped entry in the field; -1 keeps the caret after the same typed
                // character (at the end when it was there).
                function sync(caret) {
                    const before = field.text
                    const old = field.cursorPosition
                    field.shown = pad.display
                    if (field.text !== field.shown) field.text = field.shown
                    if (caret >= 0) field.cursorPosition = caret
                    else if (before !== field.shown)
                        field.cursorPosition = (before === "" || old >= before.length) ? field.text.length
                                                                                         : pad.mapCaret(before, old, field.text)
                }
                onTextEdited: {
                    if (field.text === field.shown) return
                    field.sync(pad.edited(field.shown, field.text, field.cursorPosition))
                }
                Keys.onPressed: (e) => {
                    if (e.matches(StandardKey.Paste)) {
                        e.accepted = true
                        const caret = pad.pasteClipboard(field.selectionStart, field.selectionEnd)
                        if (caret >= 0) field.sync(caret)
                    } else if (e.key === Qt.Key_Return || e.key === Qt.Key_Enter) {
                        e.accepted = true
                        if (pad.ready) pad.call(false)
                    }
                }
            }
            TarnLabel {
                objectName: "dialer-hint"
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                visible: pad.entry === ""
                text: Texts.t("app.phone.dial_hint")
                color: TarnTokens.textTertiary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Item {
            width: parent.width
            height: dialPad.roomy ? 48 : 32
            Row {
                objectName: "dialer-match-chip"
                anchors.centerIn: parent
                spacing: 8
                visible: pad.knownName !== ""
                TarnAvatar { size: 28; name: pad.knownName; anchors.verticalCenter: parent.verticalCenter }
                TarnLabel {
                    objectName: "dialer-match-name"
                    anchors.verticalCenter: parent.verticalCenter
                    text: pad.knownName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            TarnChip {
                objectName: "dialer-match"
                anchors.centerIn: parent
                visible: pad.matchName !== ""
                label: pad.matchName + " · " + pad.matchNumber
                Accessible.name: pad.matchName + " " + pad.matchNumber
                onTapped: pad.useMatch()
            }
            TarnChip {
                objectName: "dialer-paste"
                anchors.centerIn: parent
                visible: pad.entry === "" && pad.clipboardHasText
                label: Texts.t("app.dialer.paste")
                onTapped: {
                    const caret = pad.pasteClipboard(-1, -1)
                    if (caret >= 0) field.sync(caret)
                }
            }
        }

        Grid {
            id: keys
            anchors.horizontalCenter: parent.horizontalCenter
            columns: 3
            spacing: dialPad.tight ? 10 : 14
            Repeater {
                model: [["1", ""], ["2", "ABC"], ["3", "DEF"], ["4", "GHI"], ["5", "JKL"], ["6", "MNO"],
                        ["7", "PQRS"], ["8", "TUV"], ["9", "WXYZ"], ["*", ""], ["0", "+"], ["#", ""]]
                TarnDialKey {
                    required property var modelData
                    objectName: "dialer-key-" + modelData[0]
                    label: modelData[0]
                    letters: modelData[1]
                    diameter: dialPad.roomy ? 76 : dialPad.tight ? 56 : 64
                    hasLongPress: modelData[0] === "0"
                    enabled: pad.ready
                    onTapped: pad.press(label)
                    onLongPressed: pad.longPressZero()
                }
            }
        }

        CallerIdSelector {
            width: parent.width
            dialled: pad.entry
        }

        Item {
            width: parent.width
            height: Math.max(64, callButton.height) + 8
            CallActionButton {
                id: callButton
                objectName: "dialer-call"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                kind: "answer"
                icon: TarnIcons.phone
                label: pad.redial ? Texts.t("app.dialer.redial", { number: pad.lastDialed }) : Texts.t("app.phone.dial")
                enabled: pad.ready && !pad.busy
                onClicked: pad.call(false)
            }
            // A video call to the typed number (the engine asks for the camera).
            TarnIconButton {
                objectName: "dialer-video-call"
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: 16
                icon: TarnIcons.video
                tooltip: Texts.t("app.call.video.start")
                visible: pad.entry !== ""
                enabled: pad.ready && !pad.busy
                onClicked: pad.call(true)
            }
            // With nothing typed: take over the call the user has on another device.
            TarnIconButton {
                objectName: "dialer-pull-here"
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: 16
                icon: TarnIcons.history
                tooltip: Texts.t("app.phone.pull_here") + ": " + Texts.t("app.phone.pull_here_hint")
                visible: pad.entry === "" && pad.canPull
                enabled: pad.ready
                onClicked: pad.pull()
            }
            TarnIconButton {
                objectName: "dialer-backspace"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: 16
                glyph: "\u232B"
                tooltip: Texts.t("app.dialer.backspace") + ". " + Texts.t("app.dialer.clear_hint")
                opacity: pad.entry === "" ? 0 : 1
                enabled: pad.entry !== ""
                Behavior on opacity { NumberAnimation { duration: 120 } }
                onClicked: pad.backspace()
                onLongPressed: pad.clearEntry()
            }
            // With nothing typed: pick up a call parked on the server.
            TarnIconButton {
                objectName: "dialer-unpark"
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: 16
                icon: TarnIcons.phoneIncoming
                tooltip: Texts.t("app.call.unpark.title")
                visible: pad.entry === ""
                enabled: pad.ready
                onClicked: if (dialPad.unparkSheet) dialPad.unparkSheet.open()
            }
        }

        TarnNotice {
            objectName: "dialer-error"
            width: parent.width
            visible: pad.dialError !== "" || pad.pendingFailed
            tone: "danger"
            message: pad.dialError !== "" ? pad.dialError : Texts.t("app.call.failed")
        }

        // A dial link from outside: the number is in the entry; nothing is dialled until the
        // user says so.
        Column {
            objectName: "dialer-link-confirm"
            width: parent.width
            spacing: 8
            visible: pad.links.number !== ""
            TarnLabel {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: Texts.t("app.dialer.link_hint") + " " + pad.links.number
                maximumLineCount: 2
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                TarnButton {
                    objectName: "dialer-link-call"
                    // Taken while the line still starts: the number then waits up to 30 s.
                    label: Texts.t("app.phone.dial")
                    onClicked: pad.links.confirm()
                }
                TarnButton {
                    objectName: "dialer-link-dismiss"
                    variant: "ghost"
                    label: Texts.t("app.dialer.cancel")
                    onClicked: pad.links.dismiss()
                }
            }
        }
    }
    // The sheet comes from the call screen's feature, which the dial pad does not import.
    readonly property var unparkSheet: unparkSlot.item
    Loader {
        id: unparkSlot
        source: ShellServices.featurePage("dialer-unpark")
    }
}
