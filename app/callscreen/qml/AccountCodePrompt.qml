pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// Asks for the code a refused call needs (project or authorisation code); Call dials the
// number again with it, Cancel or Esc closes. Shown over every page by the call host.
Item {
    id: prompt
    property var follower: null
    readonly property bool open: prompt.follower !== null && prompt.follower.accountCodeKind !== ""
    anchors.fill: parent
    visible: prompt.open

    // Made each time it opens (most runs never need it), so each opening starts empty.
    TarnPartSlot {
        anchors.fill: parent
        fillsWidth: true
        fillsHeight: true
        active: prompt.open
        sourceComponent: promptPart
    }
    Component {
        id: promptPart
        Item {
            // The field takes the keyboard once it shows.
            Timer { id: focusLater; interval: 0; running: true; onTriggered: code.forceInputFocus() }
            Rectangle {
                anchors.fill: parent
                color: "#66000000"
                MouseArea { anchors.fill: parent; onClicked: prompt.follower.cancelAccountCode() }
            }
            FocusScope {
                anchors.centerIn: parent
                width: box.width
                height: box.height
                Keys.onEscapePressed: (e) => {
                    e.accepted = true
                    prompt.follower.cancelAccountCode()
                }
                Rectangle {
                    id: box
                    objectName: "account-code-prompt"
                    width: Math.min(400, prompt.width - 32)
                    height: column.implicitHeight
                    radius: 20
                    color: TarnTokens.surfaceElevated
                    Accessible.role: Accessible.Dialog
                    Accessible.name: heading.text
                    MouseArea { anchors.fill: parent }
                    Column {
                        id: column
                        x: 20
                        width: parent.width - 40
                        topPadding: 20
                        bottomPadding: 16
                        spacing: 16
                        TarnLabel {
                            id: heading
                            objectName: "account-code-label"
                            width: parent.width
                            text: prompt.follower ? prompt.follower.accountCodeLabel : ""
                            textStyle: "title"
                            maximumLineCount: 3
                        }
                        TarnTextField {
                            id: code
                            function forceInputFocus() { if (code.input) code.input.forceActiveFocus() }
                            readonly property bool valid: prompt.follower !== null && prompt.follower.isAccountCode(code.text)
                            width: parent.width
                            label: heading.text
                            inputKey: "account-code-input"
                            // Authorisation and retyped codes are secrets; a project code is shown.
                            obscure: prompt.follower !== null && prompt.follower.accountCodeMasked
                            maxLength: 12
                            tabularFigures: true
                            onEdited: (value) => code.text = value
                            // The follower keeps the prompt open for a text that is not a code.
                            onSubmitted: (value) => prompt.follower.submitAccountCode(value)
                            onInputChanged: if (code.input) {
                                code.input.validator = digits
                                code.input.inputMethodHints = Qt.ImhDigitsOnly
                            }
                            Component.onCompleted: code.inputChanged()
                            RegularExpressionValidator { id: digits; regularExpression: /[0-9]{0,12}/ }
                        }
                        Row {
                            anchors.right: parent.right
                            spacing: 8
                            TarnButton {
                                objectName: "account-code-cancel"
                                variant: "ghost"
                                size: "small"
                                label: prompt.follower ? prompt.follower.accountCodeCancelLabel : ""
                                onClicked: prompt.follower.cancelAccountCode()
                            }
                            TarnButton {
                                objectName: "account-code-call"
                                variant: "ghost"
                                size: "small"
                                enabled: code.valid
                                label: prompt.follower ? prompt.follower.accountCodeCallLabel : ""
                                onClicked: prompt.follower.submitAccountCode(code.text)
                            }
                        }
                    }
                }
            }
        }
    }
}
