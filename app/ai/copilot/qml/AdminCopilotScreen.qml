pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Ai
import Tarn.Auth
import Tarn.Design
import Tarn.Registry

// The admin console's copilot tab: the lead line, the conversation (answers as plain text with
// the AI label, the lookups and the change-set cards), then the question field and its button.
// Enter asks (Shift+Enter starts a new line). Apply and undo ask first, listing every step.
Item {
    id: screen
    objectName: "admin-copilot-screen"
    readonly property int rev: ShellServices.textRevision
    function t(key, args) { return ShellServices.text(key, screen.rev, args === undefined ? {} : args) }
    function ask() {
        if (st.ask(input.text)) input.text = ""
    }
    AdminCopilotScreenState {
        id: st
        onToast: (key, args) => TarnItems.showToast(screen, screen.t(key, args), {})
        onScrollToEnd: endTimer.restart()
    }
    Component.onCompleted: st.setScreen(AuthServices.stepUp, screen)
    Timer { id: endTimer; interval: 16; onTriggered: list.positionViewAtEnd() }

    TarnLabel {
        id: lead
        objectName: "copilot-lead"
        x: 16; y: 12
        width: parent.width - 32
        text: screen.t("app.admin_copilot.lead")
        wrapMode: Text.Wrap
        color: TarnTokens.textSecondary
    }

    Flickable {
        id: list
        objectName: "copilot-list"
        anchors.top: lead.bottom
        anchors.topMargin: 12
        anchors.bottom: inputRow.top
        anchors.bottomMargin: 8
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: turns.implicitHeight + 8
        boundsBehavior: Flickable.StopAtBounds
        Accessible.role: Accessible.List
        Accessible.name: screen.t("app.admin_copilot.tab")
        B.ScrollBar.vertical: B.ScrollBar {}
        function positionViewAtEnd() { list.contentY = Math.max(0, list.contentHeight - list.height) }
        Column {
            id: turns
            width: list.width
            spacing: 12
            TarnLabel {
                objectName: "copilot-empty"
                visible: repeater.count === 0
                x: 16
                width: parent.width - 32
                text: screen.t("app.admin_copilot.empty")
                wrapMode: Text.Wrap
                color: TarnTokens.textSecondary
            }
            Repeater {
                id: repeater
                model: st.turns
                delegate: Column {
                    id: turn
                    required property int index
                    required property string text
                    required property bool fromUser
                    required property bool isAnswer
                    required property string lookups
                    required property var changeSet
                    objectName: "copilot-turn-" + turn.index
                    x: 16
                    width: turns.width - 32
                    spacing: 4
                    Accessible.role: Accessible.ListItem
                    Accessible.name: (turn.fromUser ? "" : screen.t("app.admin_copilot.ai_label") + ": ") + turn.text
                    TextEdit {
                        objectName: "copilot-turn-text-" + turn.index
                        width: Math.min(implicitWidth, parent.width)
                        x: turn.fromUser ? parent.width - width : 0
                        text: turn.text
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        horizontalAlignment: turn.fromUser ? TextEdit.AlignRight : TextEdit.AlignLeft
                        color: TarnTokens.textPrimary
                        font.family: TarnText.fontIn(TarnTheme.state, "body").family
                        font.pixelSize: TarnText.fontIn(TarnTheme.state, "body").pixelSize
                        font.weight: turn.fromUser ? 600 : Font.Normal
                        Accessible.ignored: true
                    }
                    TarnLabel {
                        visible: turn.isAnswer
                        text: screen.t("app.admin_copilot.ai_label")
                        color: TarnTokens.textSecondary
                        textStyle: "caption"
                        Accessible.ignored: true
                    }
                    TarnLabel {
                        objectName: "copilot-lookups-" + turn.index
                        visible: turn.isAnswer && turn.lookups !== ""
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: screen.t("app.admin_copilot.lookups", {list: turn.lookups})
                        color: TarnTokens.textSecondary
                        textStyle: "caption"
                    }
                    AdminCopilotChangeSetCard {
                        visible: turn.changeSet.id !== undefined
                        width: Math.min(parent.width, 640)
                        changeSet: turn.changeSet
                        busy: st.busy
                        texts: screen
                        onApply: st.apply(turn.changeSet.id)
                        onDiscard: st.discard(turn.changeSet.id)
                        onUndo: st.undo(turn.changeSet.id)
                    }
                }
            }
            TarnLabel {
                objectName: "copilot-thinking"
                visible: st.busy
                x: 16
                text: screen.t("app.admin_copilot.thinking")
                color: TarnTokens.textSecondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            TarnLabel {
                objectName: "copilot-error"
                visible: st.errorKey !== ""
                x: 16
                width: parent.width - 32
                wrapMode: Text.Wrap
                text: st.errorKey !== "" ? screen.t(st.errorKey) : ""
                color: TarnTokens.dangerText
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }
    }

    Row {
        id: inputRow
        x: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: parent.width - 32
        spacing: 8
        B.TextArea {
            id: input
            objectName: "copilot-input"
            width: parent.width - askButton.width - 8
            // One to four lines.
            height: Math.min(Math.max(implicitHeight, 48), TarnText.lineHeight("body") * 4 + 24)
            placeholderText: screen.t("app.admin_copilot.placeholder")
            placeholderTextColor: TarnTokens.textTertiary
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            color: TarnTokens.textPrimary
            font: TarnText.fontIn(TarnTheme.state, "body")
            leftPadding: 12; rightPadding: 12; topPadding: 12; bottomPadding: 12
            Accessible.role: Accessible.EditableText
            Accessible.name: screen.t("app.admin_copilot.placeholder")
            background: Rectangle {
                radius: 12
                color: TarnTokens.surface
                border.width: input.activeFocus ? 2 : 1
                border.color: input.activeFocus ? TarnTokens.focusRing : TarnTokens.border
            }
            onTextChanged: {
                // At most the limit: what was just typed past it goes again.
                const excess = text.length - st.inputLimit
                if (excess > 0) {
                    if (cursorPosition >= excess) remove(cursorPosition - excess, cursorPosition)
                    else text = text.substring(0, st.inputLimit)
                }
            }
            Keys.onReturnPressed: (e) => {
                if (e.modifiers & Qt.ShiftModifier) { e.accepted = false; return }
                screen.ask()
                e.accepted = true
            }
            Keys.onEnterPressed: (e) => { screen.ask(); e.accepted = true }
            Keys.onTabPressed: (e) => { askButton.forceActiveFocus(); e.accepted = true }
        }
        TarnButton {
            id: askButton
            objectName: "copilot-ask"
            anchors.bottom: input.bottom
            label: screen.t("app.admin_copilot.ask")
            enabled: !st.busy
            Accessible.name: label
            onClicked: screen.ask()
        }
    }

    // The question before an apply or undo: what it asks, then every step it will run.
    B.Popup {
        id: confirm
        objectName: "copilot-confirm"
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        visible: st.confirming
        closePolicy: B.Popup.CloseOnEscape
        onClosed: st.answerConfirm(false)
        onOpened: cancelButton.forceActiveFocus()
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        TarnDialog {
            anchors.fill: parent
            title: screen.t(st.confirmTitle, st.confirmArgs)
            content: Component {
                Column {
                    spacing: 8
                    width: 400
                    TarnLabel {
                        objectName: "copilot-confirm-message"
                        width: parent.width
                        text: screen.t(st.confirmMessage, st.confirmArgs)
                        wrapMode: Text.Wrap
                        color: TarnTokens.textSecondary
                    }
                    Repeater {
                        model: st.confirmSteps
                        delegate: TarnLabel {
                            required property int index
                            required property string modelData
                            objectName: "copilot-confirm-step-" + index
                            width: parent.width
                            text: modelData
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            textStyle: "caption"
                        }
                    }
                }
            }
            actions: [
                TarnButton {
                    id: cancelButton
                    objectName: "copilot-confirm-cancel"
                    variant: "ghost"
                    label: screen.t("app.admin.cancel")
                    Accessible.name: label
                    onClicked: st.answerConfirm(false)
                },
                TarnButton {
                    objectName: "copilot-confirm-ok"
                    variant: "danger"
                    label: screen.t(st.confirmLabel)
                    Accessible.name: label
                    onClicked: st.answerConfirm(true)
                }
            ]
        }
    }
}
