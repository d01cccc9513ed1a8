pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design
import Tarn.Registry

// Route "/chat-lists/:list": one of the user's own lists across the rooms (saved, mentions,
// threads, reminders, scheduled). A row opens its room (at the message), its thread, or for a
// waiting scheduled message its editor; its button unsaves, deletes or cancels. Up and Down
// walk the rows, Return opens one, Tab reaches its button.
SimplePage {
    id: page
    objectName: "chat-list-page"
    property var route
    readonly property string listName: page.route && page.route.params ? page.route.params.list || "" : ""
    title: Texts.t("app.chat_collab.list_" + page.listName)

    CollabListState {
        id: st
        list: page.listName
        onToastRequested: (key) => page.toast(Texts.t(key))
    }
    RoomClock { id: clock }
    Component.onCompleted: st.load()
    Component.onDestruction: st.end()

    function toast(message) {
        TarnItems.showToast(page.parent, message, {})
    }
    function textOf(part) {
        return part.key !== undefined ? Texts.t(part.key, part.args) : (part.text || "")
    }
    function subtitleOf(parts, keepEmpty) {
        const out = []
        for (const p of parts) {
            const s = page.textOf(p)
            if (keepEmpty || s !== "") out.push(s)
        }
        return out.join(" · ")
    }
    function open(rowId) {
        const target = st.open(rowId)
        if (target.route) ShellServices.push(target.route)
        else if (target.edit) editor.edit(target.id, target.body, target.sendAt)
    }
    function actionLabel(action) {
        return Texts.t(action === "unsave" ? "app.chat_collab.unsave"
                       : action === "delete" ? "app.chat_collab.reminder_delete" : "app.chat_collab.scheduled_cancel")
    }
    function actionKey(action, rowId) {
        return (action === "unsave" ? "chat-unsave-" : action === "delete" ? "chat-reminder-delete-" : "chat-scheduled-cancel-") + rowId
    }

    Row {
        anchors.right: parent.right
        TarnButton {
            objectName: "chat-list-refresh"
            variant: "ghost"
            size: "small"
            label: Texts.t("app.chat_collab.list_refresh")
            enabled: !st.loading
            onClicked: st.load()
        }
    }
    TarnSpinner {
        objectName: "chat-list-loading"
        visible: st.loading
        anchors.horizontalCenter: parent.horizontalCenter
    }
    TarnErrorPanel {
        objectName: "chat-list-failed"
        visible: st.failed && !st.loading
        width: parent.width
        message: Texts.t("app.chat_collab.list_failed")
        canRetry: true
        retryLabel: Texts.t("app.chat_collab.list_retry")
        retryKey: "chat-list-retry"
        onRetry: st.load()
    }
    TarnEmptyState {
        objectName: "chat-list-empty"
        visible: !st.loading && !st.failed && st.count === 0 && page.listName !== ""
        width: parent.width
        icon: page.listName === "reminders" ? TarnIcons.bell : page.listName === "scheduled" ? TarnIcons.clock : TarnIcons.inbox
        title: Texts.t("app.chat_collab.list_" + page.listName + "_none")
    }
    TarnSection {
        visible: !st.loading && st.count > 0
        width: parent.width
        Column {
            id: rows
            objectName: "chat-list-" + page.listName
            width: parent ? parent.width : 0
            Repeater {
                model: st.rows
                // The action's button sits beside the row (the row's own tap covers the row).
                delegate: Item {
                    id: row
                    required property string rowId
                    required property string plainTitle
                    required property string titleKey
                    required property var titleArgs
                    required property var subtitleParts
                    required property bool keepEmpty
                    required property string rowIcon
                    required property string action
                    width: rows.width
                    height: tile.height
                    TarnListTile {
                        id: tile
                        objectName: "chat-list-item-" + row.rowId
                        width: row.width - (actionButton.visible ? actionButton.width + 12 : 0)
                        title: row.titleKey !== "" ? Texts.t(row.titleKey, row.titleArgs) : row.plainTitle
                        subtitle: page.subtitleOf(row.subtitleParts, row.keepEmpty)
                        tappable: true
                        onTapped: page.open(row.rowId)
                        leading: row.rowIcon === "" ? null : iconPart
                        Component {
                            id: iconPart
                            TarnIcon {
                                code: row.rowIcon === "bell" ? TarnIcons.bell : TarnIcons.clock
                                color: TarnTokens.textSecondary
                            }
                        }
                    }
                    TarnButton {
                        id: actionButton
                        objectName: page.actionKey(row.action, row.rowId)
                        visible: row.action !== ""
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        variant: "secondary"
                        size: "small"
                        label: page.actionLabel(row.action)
                        onClicked: st.act(row.rowId)
                    }
                }
            }
        }
    }

    // The editor of a waiting scheduled message: its text and when it goes.
    B.Popup {
        id: editor
        property string messageId: ""
        property double sendAt: 0
        property bool picking: false
        parent: page
        modal: true
        focus: true
        width: Math.min(560, page.width - 32)
        x: (page.width - width) / 2
        y: Math.max(16, (page.height - implicitHeight) / 2)
        padding: 16
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
        function edit(id, body, at) {
            editor.messageId = id
            editor.sendAt = at
            editor.picking = false
            body_.text = body
            editor.open()
        }
        onOpened: body_.forceActiveFocus()
        Column {
            id: editColumn
            objectName: "chat-scheduled-edit"
            width: editor.availableWidth
            spacing: 8
            TarnLabel { textStyle: "headline"; text: Texts.t("app.chat_collab.scheduled_edit") }
            B.TextArea {
                id: body_
                objectName: "chat-scheduled-body"
                width: editColumn.width
                height: Math.min(Math.max(implicitHeight, 44), 120)
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                color: TarnTokens.textPrimary
                Accessible.name: Texts.t("app.chat_collab.scheduled_edit")
                background: Rectangle { radius: 10; color: TarnTokens.fill; border.color: body_.activeFocus ? TarnTokens.focusRing : TarnTokens.border }
                KeyNavigation.priority: KeyNavigation.BeforeItem
                Keys.onTabPressed: timeRow.forceActiveFocus()
            }
            TarnListTile {
                id: timeRow
                objectName: "chat-scheduled-time"
                width: editColumn.width
                title: Texts.t("app.chat_collab.send_at")
                subtitle: editor.sendAt > 0 ? clock.timeLabel(editor.sendAt) : ""
                tappable: true
                onTapped: {
                    editor.picking = true
                    picker.start(editor.sendAt)
                }
            }
            RoomTimePicker {
                id: picker
                keyPrefix: "chat-scheduled-pick"
                visible: editor.picking
                width: editColumn.width
                onPicked: (at) => {
                    editor.sendAt = at
                    editor.picking = false
                    timeRow.forceActiveFocus()
                }
                onCancelled: {
                    editor.picking = false
                    timeRow.forceActiveFocus()
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                TarnButton {
                    objectName: "chat-scheduled-cancel-edit"
                    variant: "ghost"
                    label: Texts.t("app.chat.cancel")
                    onClicked: editor.close()
                }
                TarnButton {
                    objectName: "chat-scheduled-save"
                    label: Texts.t("app.chat_collab.save")
                    enabled: st.sendable(body_.text)
                    onClicked: {
                        st.saveScheduled(editor.messageId, body_.text, editor.sendAt)
                        editor.close()
                    }
                }
            }
        }
    }
}
