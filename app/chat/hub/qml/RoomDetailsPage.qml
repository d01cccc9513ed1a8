pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// Route "/chat/:id/details": a room's name, description and picture, its members and their
// roles, its webhooks and archiving. Managers edit; everyone else reads the member list.
SimplePage {
    id: page
    objectName: "chat-details-" + page.roomId
    property var route
    readonly property string roomId: page.route && page.route.params ? page.route.params.id || "" : ""
    title: Texts.t("app.chat_x.manage")

    RoomDetailsState {
        id: st
        roomId: page.roomId
        onToast: (key) => page.toast(Texts.t(key))
    }
    Component.onCompleted: st.start()
    function toast(message) { TarnItems.showToast(page, message, {}) }

    TarnSpinner { visible: !st.loaded && !st.loadFailed; anchors.horizontalCenter: parent.horizontalCenter }
    TarnErrorPanel {
        visible: st.loadFailed && !st.loaded
        width: parent.width
        message: Texts.t("app.chat.err.generic")
        canRetry: true
        retryLabel: Texts.t("app.hub.retry")
        retryKey: "chat-details-retry"
        onRetry: st.reload()
    }
    TarnNotice {
        objectName: "chat-manage-archived"
        visible: st.archived
        width: parent.width
        message: Texts.t("app.chat_x.archived_hint")
    }
    TarnSection {
        visible: st.loaded && st.canEdit && !st.whatsNew
        width: parent.width
        header: Texts.t("app.chat_x.details")
        Column {
            width: parent ? parent.width : 0
            spacing: 8
            padding: 12
            TarnTextField {
                objectName: "chat-manage-name"
                inputKey: "chat-manage-name-input"
                width: parent.width - 24
                label: Texts.t("app.chat.group_name")
                maxLength: 100
                text: st.edits.name
                onEdited: (text) => st.edits.name = text
            }
            TarnTextField {
                objectName: "chat-manage-description"
                inputKey: "chat-manage-description-input"
                width: parent.width - 24
                label: Texts.t("app.chat_x.description")
                maxLines: 4
                maxLength: 500
                text: st.edits.description
                onEdited: (text) => st.edits.description = text
            }
            // Who may post: changed at once (not part of Save).
            PostChoicePicker {
                objectName: "chat-settings-type"
                visible: !st.systemChannel
                width: parent.width - 24
                enabled: st.busy === ""
                selected: st.edits.postChoice
                onChosen: (value) => st.edits.choosePost(value)
            }
            JoinChoicePicker {
                objectName: "chat-manage-visibility"
                visible: !st.systemChannel
                width: parent.width - 24
                selected: st.edits.joinChoice
                onChosen: (value) => st.edits.joinChoice = value
            }
            Flow {
                width: parent.width - 24
                spacing: 8
                TarnButton {
                    objectName: "chat-manage-save"
                    label: Texts.t("app.chat_x.save")
                    enabled: st.busy === ""
                    loading: st.busy === "save"
                    onClicked: st.edits.save()
                }
                TarnButton {
                    objectName: "chat-manage-avatar"
                    variant: "secondary"
                    label: Texts.t(st.avatar.present ? "app.chat_x.avatar_change" : "app.chat_x.avatar_add")
                    enabled: st.busy === ""
                    loading: st.busy === "avatar"
                    onClicked: avatarPicker.item ? (avatarPicker.item as RoomAvatarPicker).open() : avatarPicker.active = true
                }
                TarnButton {
                    objectName: "chat-manage-avatar-remove"
                    visible: st.avatar.present
                    variant: "ghost"
                    label: Texts.t("app.chat_x.avatar_remove")
                    enabled: st.busy === ""
                    onClicked: st.avatar.remove()
                }
            }
            TarnLabel {
                objectName: "chat-details-retention"
                width: parent.width - 24
                color: TarnTokens.textSecondary
                text: st.retentionDays > 0 ? Texts.t("app.chat_ret.days", { "count": st.retentionDays }) : Texts.t("app.chat_ret.forever")
            }
            TarnButton {
                objectName: "chat-details-retention-admin"
                visible: st.canAdministerChat
                variant: "secondary"
                label: Texts.t("app.chat_adm.retention")
                Accessible.name: label
                onClicked: retentionDialog.active = true
            }
        }
    }
    Loader {
        id: retentionDialog
        active: false
        source: "qrc:/Tarn/Chat/AdminRetentionDialog.qml"
        onLoaded: {
            const dialog = retentionDialog.item as AdminRetentionDialog
            dialog.roomId = page.roomId
            dialog.closed.connect(() => retentionDialog.active = false)
            dialog.open()
        }
    }
    Loader {
        id: avatarPicker
        active: false
        source: "qrc:/Tarn/Chat/RoomAvatarPicker.qml"
        onLoaded: {
            const picker = avatarPicker.item as RoomAvatarPicker
            picker.picked.connect((file) => cropSheet.openFor(file))
            picker.open()
        }
    }
    // The picked picture is cropped to a square before it goes up.
    AvatarCropSlot {
        id: cropSheet
        onCropped: (jpeg) => st.avatar.uploadBytes(jpeg)
    }

    // The add-members sheet, built each time it opens (it reads the directory then).
    B.Popup {
        id: addPopup
        objectName: "chat-add-members-popup"
        parent: page.Window.window ? page.Window.window.contentItem : page
        modal: true
        focus: true
        width: Math.min(560, (addPopup.parent ? addPopup.parent.width : 600) - 32)
        x: ((addPopup.parent ? addPopup.parent.width : 600) - width) / 2
        y: 48
        padding: 0
        background: Item {}
        Column {
            width: addPopup.availableWidth
            Repeater {
                model: addPopup.opened ? 1 : 0
                delegate: AddMembersSheet {
                    width: addPopup.availableWidth
                    excluded: st.members.ids()
                    ownId: st.myId()
                    onCancelled: addPopup.close()
                    onDone: (ids) => { addPopup.close(); st.members.add(ids) }
                }
            }
        }
    }

    RoomEncryptionSection { width: parent.width; roomId: page.roomId; onToast: (key) => page.toast(Texts.t(key)) }

    TarnSection {
        visible: st.loaded && st.showRequired
        width: parent.width
        header: Texts.t("app.chat_x.required_hint")
        TarnSwitchRow {
            objectName: "chat-manage-required"
            width: parent ? parent.width : 0
            title: Texts.t("app.chat_x.required")
            value: st.required
            enabled: st.busy === ""
            onChanged: (value) => st.setRequired(value)
        }
    }

    TarnSection {
        objectName: "chat-manage-requests"
        visible: st.loaded && st.joinRequests.count > 0
        width: parent.width
        header: Texts.t("app.chat_x.requests")
        Column {
            width: parent ? parent.width : 0
            leftPadding: 12
            rightPadding: 12
            Repeater {
                model: st.joinRequests.rows
                delegate: Item {
                    id: req
                    required property string userId
                    required property string name
                    required property string note
                    objectName: "chat-request-" + userId
                    width: parent ? parent.width - 24 : 0
                    height: Math.max(56, reqText.implicitHeight + 16)
                    Column {
                        id: reqText
                        anchors { left: parent.left; right: reqButtons.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                        TarnLabel { width: parent.width; text: req.name; elide: Text.ElideRight }
                        TarnLabel {
                            visible: req.note !== ""
                            width: parent.width
                            text: req.note
                            textStyle: "caption"
                            color: TarnTokens.textSecondary
                            wrapMode: Text.WordWrap
                        }
                    }
                    Row {
                        id: reqButtons
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        TarnButton {
                            objectName: "chat-request-approve-" + req.userId
                            size: "small"
                            enabled: st.busy === ""
                            loading: st.busy === "req-" + req.userId
                            label: Texts.t("app.chat_x.approve")
                            onClicked: st.joinRequests.decide(req.userId, true)
                        }
                        TarnButton {
                            objectName: "chat-request-decline-" + req.userId
                            variant: "ghost"
                            size: "small"
                            enabled: st.busy === ""
                            label: Texts.t("app.chat_x.decline")
                            onClicked: st.joinRequests.decide(req.userId, false)
                        }
                    }
                }
            }
        }
    }

    // The question before a transfer, a removal or a webhook's revocation: {action, userId (the
    // webhook's id for a revocation), name}.
    B.Popup {
        id: confirmPopup
        property var ask: ({})
        parent: page.Window.window ? page.Window.window.contentItem : page
        modal: true
        focus: true
        width: Math.min(480, (confirmPopup.parent ? confirmPopup.parent.width : 600) - 32)
        x: ((confirmPopup.parent ? confirmPopup.parent.width : 600) - width) / 2
        y: 96
        padding: 16
        function askFor(action, userId, name) { confirmPopup.ask = { action: action, userId: userId, name: name }; confirmPopup.open() }
        readonly property bool transfer: confirmPopup.ask.action === "transfer"
        readonly property bool revoke: confirmPopup.ask.action === "revoke"
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated }
        Column {
            objectName: "chat-manage-confirm"
            width: confirmPopup.availableWidth
            spacing: 12
            TarnLabel {
                width: parent.width
                textStyle: "title"
                wrapMode: Text.WordWrap
                text: Texts.t(confirmPopup.revoke ? "app.chat_rich.revoke_title" : confirmPopup.transfer ? "app.chat_x.transfer_title" : "app.chat_x.remove_title", { "name": confirmPopup.ask.name || "" })
            }
            TarnLabel {
                width: parent.width
                wrapMode: Text.WordWrap
                maximumLineCount: 4
                text: Texts.t(confirmPopup.revoke ? "app.chat_rich.revoke_body" : confirmPopup.transfer ? "app.chat_x.transfer_body" : "app.chat_x.remove_body", { "name": confirmPopup.ask.name || "" })
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                TarnButton {
                    objectName: confirmPopup.revoke ? "chat-webhook-revoke-no" : "chat-manage-confirm-no"
                    variant: "ghost"
                    size: "small"
                    label: Texts.t("app.chat.cancel")
                    onClicked: confirmPopup.close()
                }
                TarnButton {
                    objectName: confirmPopup.revoke ? "chat-webhook-revoke-yes" : "chat-manage-confirm-yes"
                    variant: confirmPopup.revoke ? "danger" : "ghost"
                    size: "small"
                    label: Texts.t(confirmPopup.revoke ? "app.chat_rich.revoke" : confirmPopup.transfer ? "app.chat_x.transfer" : "app.chat_x.remove", { "name": confirmPopup.ask.name || "" })
                    onClicked: {
                        const ask = confirmPopup.ask
                        confirmPopup.close()
                        if (ask.action === "transfer") st.members.transferOwner(ask.userId)
                        else if (ask.action === "revoke") st.webhooks.remove(ask.userId)
                        else st.members.remove(ask.userId)
                    }
                }
            }
        }
    }

    TarnSection {
        visible: st.loaded
        width: parent.width
        header: Texts.t("app.chat_x.members_count", { "count": st.members.count })
        Column {
            width: parent ? parent.width : 0
            leftPadding: 12
            rightPadding: 12
            TarnListTile {
                objectName: "chat-details-invite"
                visible: st.canEdit
                width: parent.width - 24
                title: Texts.t("app.chat_extras.add_members")
                tappable: st.busy === ""
                onTapped: addPopup.open()
            }
            Repeater {
                model: st.members.rows
                delegate: Item {
                    id: m
                    required property string userId
                    required property string name
                    required property string role
                    required property bool self
                    required property bool canRemove
                    required property bool canToggleAdmin
                    required property bool canTransfer
                    objectName: "chat-manage-member-" + userId
                    width: parent ? parent.width - 24 : 0
                    height: 56
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        TarnLabel { text: m.name + (m.self ? " (" + Texts.t("app.chat.you") + ")" : ""); textFormat: Text.PlainText }
                        TarnLabel {
                            objectName: "chat-member-role-" + m.userId
                            text: Texts.t("app.chat_rich.role_" + m.role)
                            textStyle: "caption"
                            color: TarnTokens.textSecondary
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        TarnButton {
                            objectName: "chat-settings-role-" + m.userId
                            visible: m.canToggleAdmin
                            variant: "secondary"
                            size: "small"
                            enabled: st.busy === ""
                            loading: st.busy === "role-" + m.userId
                            label: Texts.t(m.role === "admin" ? "app.chat_rich.make_member" : "app.chat_rich.make_admin")
                            onClicked: st.members.toggleAdmin(m.userId)
                        }
                        TarnButton {
                            objectName: "chat-manage-owner-" + m.userId
                            visible: m.canTransfer
                            variant: "ghost"
                            size: "small"
                            enabled: st.busy === ""
                            loading: st.busy === "owner-" + m.userId
                            label: Texts.t("app.chat_x.transfer", { "name": m.name })
                            onClicked: confirmPopup.askFor("transfer", m.userId, m.name)
                        }
                        TarnIconButton {
                            objectName: "chat-manage-remove-" + m.userId
                            visible: m.canRemove
                            compact: true
                            enabled: st.busy === ""
                            icon: TarnIcons.trash
                            tooltip: Texts.t("app.chat_x.remove_item", { "name": m.name })
                            onClicked: confirmPopup.askFor("remove", m.userId, m.name)
                        }
                    }
                }
            }
        }
    }

    TarnSection {
        visible: st.loaded && st.canEdit
        width: parent.width
        header: Texts.t("app.chat_rich.webhooks")
        Column {
            id: hooks
            width: parent ? parent.width : 0
            spacing: 8
            padding: 12
            readonly property real inner: width - 24
            property bool incoming: true
            property bool attempted: false
            Rectangle {
                id: revealBox
                objectName: "chat-webhook-reveal"
                readonly property webhookReveal shown: st.webhooks.reveal
                visible: revealBox.shown.value !== ""
                width: hooks.inner
                height: revealColumn.implicitHeight + 24
                radius: 10
                color: "transparent"
                border.color: TarnTokens.border
                Column {
                    id: revealColumn
                    x: 12; y: 12
                    width: parent.width - 24
                    spacing: 6
                    TarnLabel {
                        width: revealColumn.width
                        textFormat: Text.PlainText
                        text: revealBox.shown.name + " · " + Texts.t(revealBox.shown.isUrl ? "app.chat_rich.reveal_url" : "app.chat_rich.reveal_secret")
                    }
                    TextEdit {
                        objectName: "chat-webhook-secret"
                        width: revealColumn.width
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.WrapAnywhere
                        textFormat: TextEdit.PlainText
                        font.family: "monospace"
                        color: TarnTokens.textPrimary
                        text: revealBox.shown.value
                    }
                    TarnLabel { width: parent.width; wrapMode: Text.WordWrap; text: Texts.t("app.chat_rich.reveal_once"); color: TarnTokens.textSecondary }
                    Row {
                        spacing: 8
                        TarnButton {
                            id: copyButton
                            objectName: "chat-webhook-copy"
                            size: "small"
                            property bool copied: false
                            label: Texts.t(copied ? "app.chat_rich.copied" : "app.chat_rich.copy")
                            onClicked: { st.webhooks.copyReveal(); copied = true }
                        }
                        TarnButton {
                            objectName: "chat-webhook-done"
                            variant: "ghost"
                            size: "small"
                            label: Texts.t("app.chat_rich.done")
                            onClicked: { copyButton.copied = false; st.webhooks.clearReveal() }
                        }
                    }
                }
            }
            TarnLabel {
                visible: st.webhooks.failed
                text: Texts.t("app.chat.err.generic")
                color: TarnTokens.danger
            }
            TarnLabel {
                objectName: "chat-webhooks-empty"
                visible: st.webhooks.loaded && hookList.count === 0
                text: Texts.t("app.chat_rich.no_webhooks")
                color: TarnTokens.textSecondary
            }
            Repeater {
                id: hookList
                model: st.webhooks.rows
                delegate: Column {
                    id: hook
                    required property string webhookId
                    required property string name
                    required property string direction
                    required property bool enabled
                    required property var details
                    objectName: "chat-webhook-" + webhookId
                    width: hooks.inner
                    topPadding: 8
                    bottomPadding: 8
                    spacing: 4
                    Row {
                        width: parent.width
                        spacing: 4
                        TarnLabel {
                            width: parent.width - kind.width - state.width - 8
                            anchors.verticalCenter: parent.verticalCenter
                            textStyle: "headline"
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            text: hook.name
                        }
                        TarnBadge { id: kind; anchors.verticalCenter: parent.verticalCenter; label: Texts.t("app.chat_rich." + hook.direction) }
                        TarnBadge {
                            id: state
                            objectName: "chat-webhook-state-" + hook.webhookId
                            anchors.verticalCenter: parent.verticalCenter
                            tone: hook.enabled ? "success" : "neutral"
                            label: Texts.t(hook.enabled ? "app.chat_rich.on" : "app.chat_rich.off")
                        }
                    }
                    TarnLabel {
                        objectName: "chat-webhook-info-" + hook.webhookId
                        width: parent.width
                        textStyle: "caption"
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: TarnTokens.textSecondary
                        text: hook.details.map((words) => words.map((w) => w.key ? Texts.t(w.key, w.args) : w.text).join(" "))
                                          .filter((part) => part !== "").join(" · ")
                    }
                    Flow {
                        width: parent.width
                        spacing: 8
                        TarnButton { objectName: "chat-webhook-toggle-" + hook.webhookId; variant: "secondary"; size: "small"; enabled: st.busy === "" && st.canEdit; loading: st.busy === "hook-" + hook.webhookId; label: Texts.t(hook.enabled ? "app.chat_rich.disable" : "app.chat_rich.enable"); onClicked: st.webhooks.toggle(hook.webhookId) }
                        TarnButton { objectName: "chat-webhook-rotate-" + hook.webhookId; variant: "secondary"; size: "small"; enabled: st.busy === "" && st.canEdit; label: Texts.t(hook.direction === "incoming" ? "app.chat_rich.rotate_url" : "app.chat_rich.rotate_secret"); onClicked: st.webhooks.rotate(hook.webhookId) }
                        TarnButton { objectName: "chat-webhook-revoke-" + hook.webhookId; variant: "danger"; size: "small"; enabled: st.busy === "" && st.canEdit; label: Texts.t("app.chat_rich.revoke"); onClicked: confirmPopup.askFor("revoke", hook.webhookId, hook.name) }
                    }
                }
            }
            TarnSegmented {
                objectName: "chat-webhook-direction"
                width: hooks.inner
                options: [{ value: "incoming", label: Texts.t("app.chat_rich.incoming") }, { value: "outgoing", label: Texts.t("app.chat_rich.outgoing") }]
                selected: hooks.incoming ? "incoming" : "outgoing"
                onChanged: (value) => hooks.incoming = value === "incoming"
            }
            TarnTextField {
                id: hookName
                objectName: "chat-webhook-name"
                inputKey: "chat-webhook-name-input"
                width: hooks.inner
                label: Texts.t("app.chat_rich.name")
                maxLength: 100
                error: hooks.attempted && text.trim() === "" ? Texts.t("app.chat_rich.name_required") : ""
                onEdited: (value) => text = value
            }
            TarnTextField {
                id: hookUrl
                objectName: "chat-webhook-url"
                inputKey: "chat-webhook-url-input"
                visible: !hooks.incoming
                width: hooks.inner
                label: Texts.t("app.chat_rich.url")
                maxLength: 2048
                error: hooks.attempted && !st.webhooks.urlUsable(text) ? Texts.t("app.chat_rich.url_invalid") : ""
                onEdited: (value) => text = value
            }
            TarnTextField {
                id: hookBot
                objectName: "chat-webhook-bot"
                inputKey: "chat-webhook-bot-input"
                visible: hooks.incoming
                width: hooks.inner
                label: Texts.t("app.chat_rich.bot_name")
                maxLength: 80
                onEdited: (value) => text = value
            }
            TarnButton {
                objectName: "chat-webhook-new"
                label: Texts.t("app.chat_rich.new_webhook")
                enabled: st.busy === ""
                loading: st.busy === "create"
                onClicked: {
                    hooks.attempted = true
                    if (st.webhooks.create(hooks.incoming, hookName.text, hookUrl.text, hookBot.text)) {
                        hooks.attempted = false
                        hookName.text = ""
                        hookUrl.text = ""
                        hookBot.text = ""
                    }
                }
            }
        }
    }

    TarnSection {
        visible: st.loaded && st.canEdit && !st.whatsNew
        width: parent.width
        header: Texts.t("app.chat_x.archive_room_hint")
        TarnButton {
            objectName: "chat-manage-archive"
            variant: "secondary"
            enabled: st.busy === ""
            loading: st.busy === "archive"
            label: Texts.t(st.archived ? "app.chat_x.restore_room" : "app.chat_x.archive_room")
            onClicked: st.setArchived(!st.archived)
        }
    }
}
