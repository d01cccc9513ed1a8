pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// The sheets and questions of the room menu: members (the owner removes others after a
// question), add members, rename, mute, the question before clearing, deleting or leaving,
// and the note that encryption stays on. Each choice goes to `menu`; a closed sheet hands the
// keyboard back to `restoreFocus`.
Item {
    id: sheets
    required property RoomMenuState menu
    property string roomId: ""
    property Item restoreFocus: null
    // The member a removal asks about.
    property string removeId: ""
    property string removeName: ""
    // The room-list action the question is about ("clear", "deleteChat", "leave").
    property string confirmAction: ""
    property string renameText: ""
    anchors.fill: parent

    readonly property bool anyOpen: membersPopup.opened || removePopup.opened || addPopup.opened || renamePopup.opened
                                    || mutePopup.opened || confirmPopup.opened || e2eOffPopup.opened
                                    || retentionDialog.active
    function closeTop() {
        if (retentionDialog.item) (retentionDialog.item as AdminRetentionDialog).close()
        else if (removePopup.opened) removePopup.close()
        else if (membersPopup.opened) membersPopup.close()
        else if (addPopup.opened) addPopup.close()
        else if (renamePopup.opened) renamePopup.close()
        else if (mutePopup.opened) mutePopup.close()
        else if (confirmPopup.opened) confirmPopup.close()
        else if (e2eOffPopup.opened) e2eOffPopup.close()
    }
    function giveBack() { if (sheets.restoreFocus && !sheets.anyOpen) sheets.restoreFocus.forceActiveFocus() }

    // A menu choice this part answers; false for one the screen runs itself.
    function run(value) {
        if (value === "members") membersPopup.open()
        else if (value === "addMembers") addPopup.open()
        else if (value === "rename") { sheets.renameText = sheets.menu.roomName; renamePopup.open() }
        else if (value === "mute") mutePopup.open()
        else if (value === "unmute") sheets.menu.mute("")
        else if (value === "block" || value === "unblock") sheets.menu.toggleBlock()
        else if (value === "clear" || value === "deleteChat" || value === "leave") { sheets.confirmAction = value; confirmPopup.open() }
        else if (value === "pin" || value === "unpin" || value === "archive" || value === "unarchive") sheets.menu.perform(value)
        else if (value === "e2eOff") e2eOffPopup.open()
        else if (value === "adminRetention") retentionDialog.active = true
        else return false
        return true
    }

    // The administrator's retention period and legal hold of the room.
    Loader {
        id: retentionDialog
        active: false
        source: "qrc:/Tarn/Chat/AdminRetentionDialog.qml"
        onLoaded: {
            const dialog = retentionDialog.item as AdminRetentionDialog
            dialog.roomId = sheets.roomId
            dialog.closed.connect(() => { retentionDialog.active = false; sheets.giveBack() })
            dialog.open()
        }
    }

    // The room's members; the owner's remove buttons ask first.
    B.Popup {
        id: membersPopup
        modal: true
        focus: true
        width: Math.min(560, sheets.width - 32)
        x: (sheets.width - width) / 2
        y: 72
        padding: 16
        onOpened: { const first = memberRows.itemAt(0); if (first) first.forceActiveFocus() }
        onClosed: sheets.giveBack()
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
        Column {
            id: membersColumn
            objectName: "chat-members-sheet"
            width: membersPopup.availableWidth
            spacing: 4
            TarnLabel { textStyle: "headline"; text: Texts.t("app.chat_files.members"); bottomPadding: 8 }
            Flickable {
                width: parent.width
                height: Math.min(memberList.implicitHeight, sheets.height - 200)
                contentHeight: memberList.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: memberList
                    width: parent.width
                    spacing: 4
                    Repeater {
                        id: memberRows
                        model: sheets.menu.people.members
                        delegate: Item {
                            id: memberRow
                            required property string userId
                            required property string memberName
                            required property string rowKey
                            required property bool removable
                            objectName: memberRow.rowKey
                            width: memberList.width
                            height: 48
                            activeFocusOnTab: true
                            Accessible.role: Accessible.ListItem
                            Accessible.name: memberRow.memberName
                            Keys.onUpPressed: TarnFocus.step(memberRow, memberList, false)
                            Keys.onDownPressed: TarnFocus.step(memberRow, memberList, true)
                            Keys.onDeletePressed: if (memberRow.removable) sheets.askRemove(memberRow.userId, memberRow.memberName)
                            TarnFocusRing { radius: 8 }
                            TarnAvatar {
                                id: memberAvatar
                                x: 4; anchors.verticalCenter: parent.verticalCenter
                                size: 32
                                name: memberRow.memberName
                            }
                            TarnLabel {
                                anchors.left: memberAvatar.right; anchors.leftMargin: 12
                                anchors.right: removeButton.left; anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                elide: Text.ElideRight
                                text: memberRow.memberName
                            }
                            TarnIconButton {
                                id: removeButton
                                objectName: "chat-member-remove-" + memberRow.userId
                                visible: memberRow.removable
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                icon: TarnIcons.close
                                tooltip: Texts.t("app.chat_files.remove", { name: memberRow.memberName })
                                enabled: !sheets.menu.busy
                                onClicked: sheets.askRemove(memberRow.userId, memberRow.memberName)
                            }
                        }
                    }
                }
            }
        }
    }
    function askRemove(userId, name) {
        sheets.removeId = userId
        sheets.removeName = name
        removePopup.open()
    }
    B.Popup {
        id: removePopup
        modal: true
        focus: true
        width: Math.min(420, sheets.width - 32)
        x: (sheets.width - width) / 2
        y: (sheets.height - implicitHeight) / 2
        padding: 16
        onOpened: removeNo.forceActiveFocus()
        onClosed: { if (membersPopup.opened) membersColumn.forceActiveFocus(); else sheets.giveBack() }
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
        Column {
            objectName: "chat-member-remove-dialog"
            width: removePopup.availableWidth
            spacing: 12
            TarnLabel {
                width: parent.width
                wrapMode: Text.Wrap
                textStyle: "headline"
                text: Texts.t("app.chat_files.remove_title", { name: sheets.removeName })
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                TarnButton {
                    id: removeNo
                    objectName: "chat-member-remove-no"
                    variant: "ghost"
                    label: Texts.t("app.chat_files.cancel")
                    onClicked: removePopup.close()
                }
                TarnButton {
                    objectName: "chat-member-remove-yes"
                    variant: "danger"
                    label: Texts.t("app.chat_files.remove_yes")
                    onClicked: {
                        const id = sheets.removeId
                        removePopup.close()
                        // The sheet closes with the member, and the room is read again.
                        membersPopup.close()
                        sheets.menu.people.removeMember(id)
                    }
                }
            }
        }
    }

    // Colleagues to add, built each time it opens (it reads the directory then).
    B.Popup {
        id: addPopup
        modal: true
        focus: true
        width: Math.min(560, sheets.width - 32)
        x: (sheets.width - width) / 2
        y: 48
        padding: 0
        onClosed: sheets.giveBack()
        background: Item {}
        Column {
            width: addPopup.availableWidth
            Repeater {
                model: addPopup.opened ? 1 : 0
                delegate: AddMembersSheet {
                    width: addPopup.availableWidth
                    excluded: sheets.menu.people.memberIds
                    ownId: sheets.menu.people.myUserId
                    onCancelled: addPopup.close()
                    onDone: (ids) => { addPopup.close(); sheets.menu.people.addMembers(ids) }
                }
            }
        }
    }

    B.Popup {
        id: renamePopup
        modal: true
        focus: true
        width: Math.min(420, sheets.width - 32)
        x: (sheets.width - width) / 2
        y: 96
        padding: 16
        onOpened: renameField.input.forceActiveFocus()
        onClosed: sheets.giveBack()
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
        function save() {
            sheets.menu.rename(sheets.renameText)
            renamePopup.close()
        }
        Column {
            objectName: "chat-rename-dialog"
            width: renamePopup.availableWidth
            spacing: 12
            TarnLabel { textStyle: "headline"; text: Texts.t("app.chat_x.rename_title") }
            TarnTextField {
                id: renameField
                objectName: "chat-rename-field"
                width: parent.width
                label: Texts.t("app.chat_x.rename_hint")
                inputKey: "chat-rename-input"
                text: sheets.renameText
                onEdited: (value) => sheets.renameText = value
                onSubmitted: renamePopup.save()
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                TarnButton {
                    objectName: "chat-rename-cancel"
                    variant: "ghost"
                    label: Texts.t("app.chat.cancel")
                    onClicked: renamePopup.close()
                }
                TarnButton {
                    objectName: "chat-rename-save"
                    label: Texts.t("app.chat.save")
                    onClicked: renamePopup.save()
                }
            }
        }
    }

    B.Popup {
        id: mutePopup
        modal: true
        focus: true
        width: Math.min(420, sheets.width - 32)
        x: (sheets.width - width) / 2
        y: 96
        padding: 16
        onOpened: { const first = muteRows.itemAt(0); if (first) first.forceActiveFocus() }
        onClosed: sheets.giveBack()
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
        Column {
            id: muteColumn
            objectName: "chat-room-mute-sheet"
            width: mutePopup.availableWidth
            spacing: 4
            TarnLabel { textStyle: "headline"; text: Texts.t("app.chat_x.mute_title"); bottomPadding: 8 }
            Repeater {
                id: muteRows
                model: [["8h", "app.chat_x.mute_8h"], ["1w", "app.chat_x.mute_1w"], ["always", "app.chat_x.mute_always"]]
                delegate: TarnListTile {
                    id: muteRow
                    required property var modelData
                    objectName: "chat-room-mute-" + muteRow.modelData[0]
                    width: muteColumn.width
                    title: Texts.t(muteRow.modelData[1])
                    tappable: true
                    onTapped: { mutePopup.close(); sheets.menu.mute(muteRow.modelData[0]) }
                }
            }
        }
    }

    B.Popup {
        id: confirmPopup
        modal: true
        focus: true
        width: Math.min(420, sheets.width - 32)
        x: (sheets.width - width) / 2
        y: (sheets.height - implicitHeight) / 2
        padding: 16
        readonly property var texts: ({
            "clear": ["app.chat_x.clear_title", "app.chat_x.clear_body", "app.chat_x.clear"],
            "deleteChat": ["app.chat_x.delete_chat_title", "app.chat_x.delete_chat_body", "app.chat_x.delete_chat"],
            "leave": ["app.chat_x.leave_title", "app.chat_x.leave_body", "app.chat.leave"] })[sheets.confirmAction]
                                      || ["", "", ""]
        onOpened: confirmNo.forceActiveFocus()
        onClosed: sheets.giveBack()
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
        Column {
            objectName: "chat-room-confirm"
            width: confirmPopup.availableWidth
            spacing: 12
            TarnLabel { textStyle: "headline"; text: Texts.t(confirmPopup.texts[0]) }
            TarnLabel { width: parent.width; wrapMode: Text.Wrap; text: Texts.t(confirmPopup.texts[1]) }
            Row {
                anchors.right: parent.right
                spacing: 8
                TarnButton {
                    id: confirmNo
                    objectName: "chat-room-confirm-no"
                    variant: "ghost"
                    label: Texts.t("app.chat.cancel")
                    onClicked: confirmPopup.close()
                }
                TarnButton {
                    objectName: "chat-room-confirm-yes"
                    variant: "danger"
                    label: Texts.t(confirmPopup.texts[2])
                    onClicked: { const action = sheets.confirmAction; confirmPopup.close(); sheets.menu.perform(action) }
                }
            }
        }
    }

    B.Popup {
        id: e2eOffPopup
        modal: true
        focus: true
        width: Math.min(420, sheets.width - 32)
        x: (sheets.width - width) / 2
        y: (sheets.height - implicitHeight) / 2
        padding: 16
        onOpened: e2eOk.forceActiveFocus()
        onClosed: sheets.giveBack()
        background: Rectangle { radius: 16; color: TarnTokens.surfaceElevated; border.color: TarnTokens.border }
        Column {
            objectName: "chat-e2e-off-dialog"
            width: e2eOffPopup.availableWidth
            spacing: 12
            TarnLabel { textStyle: "headline"; text: Texts.t("app.chat_x.e2e_off_title") }
            TarnLabel { width: parent.width; wrapMode: Text.Wrap; text: Texts.t("app.chat_x.e2e_off_body") }
            TarnButton {
                id: e2eOk
                objectName: "chat-e2e-off-ok"
                anchors.right: parent.right
                label: Texts.t("app.chat_x.e2e_off_ok")
                onClicked: e2eOffPopup.close()
            }
        }
    }
}
