pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// The forward sheet the room screen opens over itself: up to ten chats and colleagues, then
// the selected messages go to all of them (the screen hands them over through
// pickForForward). Before decrypted text goes into a chat without encryption the sheet asks.
// done(ok, textKey, values) when the forward ended; cancelled() when the user left without
// forwarding.
Rectangle {
    id: sheet
    objectName: "chat-forward-sheet"
    property var messageIds: []
    // The room screen that holds the messages (its pickForForward hands them over).
    property var screen: null
    readonly property var question: st.question
    readonly property bool asking: sheet.question.titleKey !== undefined
    signal cancelled()
    signal done(bool ok, string textKey, var values)
    radius: 16
    color: TarnTokens.surfaceElevated
    implicitHeight: column.implicitHeight + 32
    Keys.onEscapePressed: { if (sheet.asking) st.answer(false); else sheet.cancelled() }

    ForwardState {
        id: st
        untitled: Texts.t("app.chat.title")
        onFinished: (reached, key, values) => sheet.done(reached > 0, key, values)
    }
    Component.onCompleted: {
        st.start()
        if (sheet.screen) sheet.screen.pickForForward(st, sheet.messageIds)
    }
    onAskingChanged: if (asking) plainYes.forceActiveFocus()

    Column {
        id: column
        x: 16; y: 16
        width: parent.width - 32
        spacing: 8
        TarnLabel { text: Texts.t("app.chat_collab.forward_title"); textStyle: "title" }
        TarnLabel {
            objectName: "chat-forward-skipped"
            width: parent.width
            wrapMode: Text.Wrap
            visible: st.skipped > 0
            text: st.nothingToForward ? Texts.t("app.chat_collab.forward_nothing")
                                      : Texts.t("app.chat_collab.forward_skipped", { "count": st.skipped })
            color: TarnTokens.textSecondary
        }
        Column {
            objectName: "chat-forward-plain-question"
            visible: sheet.asking
            width: parent.width
            spacing: 8
            TarnLabel { textStyle: "headline"; text: sheet.asking ? Texts.t(sheet.question.titleKey) : "" }
            TarnLabel {
                width: parent.width
                wrapMode: Text.Wrap
                text: sheet.asking ? Texts.t(sheet.question.bodyKey) : ""
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                TarnButton {
                    objectName: "chat-forward-plain-cancel"
                    variant: "ghost"
                    label: Texts.t("app.chat.cancel")
                    onClicked: st.answer(false)
                }
                TarnButton {
                    id: plainYes
                    objectName: "chat-forward-plain-confirm"
                    label: sheet.asking ? Texts.t(sheet.question.confirmKey) : ""
                    onClicked: st.answer(true)
                }
            }
        }
        TarnSearchInput {
            visible: !sheet.asking
            width: parent.width
            fieldKey: "chat-forward-search"
            hint: Texts.t("app.chat_collab.forward_search")
            onChanged: (text) => st.query = text
        }
        ListView {
            id: list
            visible: !sheet.asking
            width: parent.width
            height: Math.min(count * 48, 320)
            clip: true
            model: st.rows
            delegate: Item {
                id: target
                required property string rowKey
                required property string kind
                required property string title
                required property bool picked
                required property bool rowEnabled
                required property string itemId
                objectName: kind === "room" ? "chat-forward-to-" + itemId : "chat-forward-person-" + itemId
                width: list.width
                height: 48
                opacity: rowEnabled ? 1 : 0.45
                activeFocusOnTab: target.rowEnabled
                Accessible.role: Accessible.CheckBox
                Accessible.name: target.title
                Accessible.checkable: true
                Accessible.checked: target.picked
                Accessible.onToggleAction: st.toggle(target.rowKey)
                Keys.onSpacePressed: st.toggle(target.rowKey)
                Keys.onReturnPressed: st.toggle(target.rowKey)
                TarnFocusRing { radius: 8 }
                MouseArea { anchors.fill: parent; enabled: target.rowEnabled; onClicked: st.toggle(target.rowKey) }
                TarnAvatar { visible: target.kind === "person"; x: 4; anchors.verticalCenter: parent.verticalCenter; size: 32; name: target.title }
                TarnLabel { x: 44; anchors.verticalCenter: parent.verticalCenter; text: target.title; textFormat: Text.PlainText }
                TarnIcon {
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    code: TarnIcons.check
                    size: 20
                    color: target.picked ? TarnTokens.accent : TarnTokens.border
                }
            }
        }
        TarnLabel {
            visible: st.limitReached
            text: Texts.t("app.chat_collab.forward_max", { "count": 10 })
            color: TarnTokens.textSecondary
        }
        TarnButton {
            objectName: "chat-forward-send"
            visible: !sheet.asking
            width: parent.width
            enabled: st.count > 0 && !st.nothingToForward
            loading: st.busy
            label: Texts.t("app.chat_collab.forward_send", { "count": st.count })
            onClicked: st.forward()
        }
        TarnButton {
            visible: !sheet.asking
            width: parent.width
            variant: "ghost"
            label: Texts.t("app.chat.cancel")
            onClicked: sheet.cancelled()
        }
    }
}
