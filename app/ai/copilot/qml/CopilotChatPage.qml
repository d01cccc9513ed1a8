pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Ai
import Tarn.Design
import Tarn.Platform
import Tarn.Registry

// Route "/copilot": a conversation with the server's copilot, kept only while the page is open.
// Enter sends (Shift+Enter starts a new line); one question at a time. Answers are plain text;
// one that proposes changes carries a card that opens the server's web console.
Item {
    id: page
    objectName: "copilot-chat"
    property var route
    // It rises into place and sinks back whenever it goes (the shell's page transition runs both).
    readonly property string pageTransition: "rise"
    // Not while it sinks away: a chat on its way out closes nothing more.
    readonly property bool onTop: RouterPage.current || RouterPage.view === null
    function close() {
        if (page.onTop) ShellServices.router.pop()
    }
    readonly property int rev: ShellServices.textRevision
    CopilotChatState {
        id: chat
        // After the next frame, once the new row has its height.
        onScrollToEnd: endTimer.restart()
    }
    Timer { id: endTimer; interval: 16; onTriggered: list.scrollToEnd() }
    // Later: the router hands focus to the page once it is on the stack.
    Timer { interval: 0; running: true; onTriggered: input.forceActiveFocus() }
    function send() {
        if (chat.send(input.text)) input.text = ""
    }
    Shortcut {
        sequences: ["Esc", "Alt+Left"]
        enabled: ShellServices.router.canPop && page.onTop
        onActivated: page.close()
    }
    Rectangle { anchors.fill: parent; color: TarnTokens.background }

    Item {
        id: column
        width: Math.min(parent.width, 760)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter

        Row {
            id: bar
            x: 8; y: 8
            height: 48
            spacing: 8
            TarnIconButton {
                objectName: "page-back"
                anchors.verticalCenter: parent.verticalCenter
                visible: ShellServices.router.canPop
                icon: TarnIcons.chevronLeft
                tooltip: ShellServices.text("app.shell.back", page.rev)
                Accessible.name: ShellServices.text("app.shell.back", page.rev)
                onClicked: page.close()
            }
            TarnLabel {
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2726"
                color: TarnTokens.accent
                textStyle: "title"
                Accessible.ignored: true
            }
            TarnLabel {
                objectName: "copilot-chat-title"
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.t("app.copilot.title")
                textStyle: "title"
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }

        Flickable {
            id: list
            objectName: "copilot-chat-list"
            anchors.top: bar.bottom
            anchors.topMargin: 8
            anchors.bottom: inputRow.top
            anchors.bottomMargin: 8
            width: parent.width
            clip: true
            contentWidth: width
            contentHeight: turns.implicitHeight + 16
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: Texts.t("app.copilot.title")
            // Eases to the end after a turn came, the typing line or an error.
            NumberAnimation {
                id: toEnd
                target: list
                property: "contentY"
                duration: TarnTheme.reduceMotion ? 0 : 220
                easing.type: Easing.Bezier
                easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
            }
            function scrollToEnd() {
                toEnd.stop()
                toEnd.to = Math.max(0, list.contentHeight - list.height)
                toEnd.start()
            }
            Column {
                id: turns
                y: 8
                width: list.width
                spacing: 8
                TarnLabel {
                    objectName: "copilot-chat-empty"
                    visible: repeater.count === 0
                    x: 16
                    width: parent.width - 32
                    text: Texts.t("app.copilot.empty")
                    wrapMode: Text.Wrap
                    color: TarnTokens.textSecondary
                }
                Repeater {
                    id: repeater
                    model: chat.turns
                    delegate: Column {
                        id: turn
                        required property int index
                        required property string text
                        required property bool fromUser
                        required property string proposalId
                        required property int proposalCount
                        required property string proposalSummary
                        width: turns.width
                        spacing: 8
                        Item {
                            width: parent.width
                            height: bubble.height
                            Rectangle {
                                id: bubble
                                objectName: "copilot-chat-turn-" + turn.index
                                x: turn.fromUser ? parent.width - width - 16 : 16
                                width: Math.min(parent.width * 0.8, bubbleText.implicitWidth + 24)
                                height: bubbleText.implicitHeight + 20
                                radius: 14
                                color: turn.fromUser ? TarnTokens.accent : TarnTokens.surfaceElevated
                                border.width: turn.fromUser ? 0 : 1
                                border.color: TarnTokens.border
                                Accessible.role: Accessible.StaticText
                                Accessible.name: (turn.fromUser ? Texts.t("app.copilot.you") : Texts.t("app.copilot.title")) + ": " + turn.text
                                TextEdit {
                                    id: bubbleText
                                    x: 12; y: 10
                                    width: Math.min(implicitWidth, turns.width * 0.8 - 24)
                                    text: turn.text
                                    textFormat: TextEdit.PlainText
                                    readOnly: true
                                    selectByMouse: true
                                    wrapMode: TextEdit.Wrap
                                    color: turn.fromUser ? TarnTokens.onAccent : TarnTokens.textPrimary
                                    font: TarnText.fontIn(TarnTheme.state, "body")
                                    Accessible.ignored: true
                                }
                            }
                        }
                        CopilotProposalCard {
                            visible: turn.proposalId !== ""
                            x: 16
                            width: parent.width - 32
                            changeSetId: turn.proposalId
                            count: turn.proposalCount
                            summary: turn.proposalSummary
                            consoleUrl: chat.consoleUrl
                            onNotOpened: TarnItems.showToast(page, Texts.t("app.copilot.console_not_opened"), {})
                        }
                    }
                }
                Rectangle {
                    objectName: "copilot-chat-typing"
                    visible: chat.busy
                    x: 16
                    width: 64; height: 36
                    radius: 14
                    color: TarnTokens.surfaceElevated
                    border.width: 1
                    border.color: TarnTokens.border
                    Accessible.role: Accessible.StaticText
                    Accessible.name: Texts.t("app.copilot.typing")
                    TarnLabel { anchors.centerIn: parent; text: "\u2026"; textStyle: "title"; Accessible.ignored: true }
                }
                TarnLabel {
                    objectName: "copilot-chat-error"
                    visible: chat.errorKey !== ""
                    x: 16
                    width: parent.width - 32
                    text: chat.errorKey !== "" ? Texts.t(chat.errorKey) : ""
                    wrapMode: Text.Wrap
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
                objectName: "copilot-chat-input"
                width: parent.width - send.width - 8
                // One to four lines; the list keeps the rest of the height.
                height: Math.min(Math.max(implicitHeight, 48), TarnText.lineHeight("body") * 4 + 24)
                focus: true
                placeholderText: Texts.t("app.copilot.placeholder")
                placeholderTextColor: TarnTokens.textTertiary
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                color: TarnTokens.textPrimary
                font: TarnText.fontIn(TarnTheme.state, "body")
                leftPadding: 12; rightPadding: 12; topPadding: 12; bottomPadding: 12
                Accessible.role: Accessible.EditableText
                Accessible.name: Texts.t("app.copilot.placeholder")
                background: Rectangle {
                    radius: 12
                    color: TarnTokens.surface
                    border.width: input.activeFocus ? 2 : 1
                    border.color: input.activeFocus ? TarnTokens.focusRing : TarnTokens.border
                }
                onTextChanged: {
                    // At most the limit: what was just typed past it goes again.
                    const excess = text.length - chat.inputLimit
                    if (excess > 0) {
                        if (cursorPosition >= excess) remove(cursorPosition - excess, cursorPosition)
                        else text = text.substring(0, chat.inputLimit)
                    }
                }
                Keys.onReturnPressed: (e) => {
                    if (e.modifiers & Qt.ShiftModifier) { e.accepted = false; return }
                    page.send()
                    e.accepted = true
                }
                Keys.onEnterPressed: (e) => { page.send(); e.accepted = true }
                Keys.onTabPressed: (e) => { send.forceActiveFocus(); e.accepted = true }
            }
            TarnIconButton {
                id: send
                objectName: "copilot-chat-send"
                anchors.bottom: input.bottom
                icon: TarnIcons.send
                loading: chat.busy
                enabled: !chat.busy
                tooltip: Texts.t("app.copilot.send")
                Accessible.name: Texts.t("app.copilot.send")
                onClicked: page.send()
            }
        }
    }
}
