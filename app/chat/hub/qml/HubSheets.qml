pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Chat
import Tarn.Design

// The hub's sheets over a scrim, at most 560 wide: the compose choice (text or chat), then the
// new conversation. roomReady carries the room a new conversation opened.
Item {
    id: sheets
    property var hub: null
    readonly property string kind: hub ? hub.navigation.sheet : ""
    signal roomReady(string roomId)
    // The user chose a text message.
    signal smsAsked()
    visible: kind !== ""
    function close() { hub.navigation.sheet = "" }

    Rectangle {
        anchors.fill: parent
        color: "#80000000"
        MouseArea { anchors.fill: parent; onClicked: sheets.close() }
    }
    Keys.onEscapePressed: sheets.close()
    // One sheet at a time, built anew each time it opens (a Repeater, since a Loader would not
    // build this file's components).
    Item {
        id: frame
        anchors.centerIn: parent
        width: Math.min(560, sheets.width - 32)
        height: Math.min(frame.childrenRect.height, sheets.height - 32)
        Repeater {
            model: sheets.kind === "compose" ? 1 : 0
            delegate: compose
            onItemAdded: (index, item) => sheets.place(item)
        }
        Repeater {
            model: sheets.kind === "new" ? 1 : 0
            delegate: newConversation
            onItemAdded: (index, item) => sheets.place(item)
        }
        Repeater {
            model: sheets.kind === "menu" ? 1 : 0
            delegate: roomMenu
            onItemAdded: (index, item) => sheets.place(item)
        }
        Repeater {
            model: sheets.kind === "mute" ? 1 : 0
            delegate: muteSheet
            onItemAdded: (index, item) => sheets.place(item)
        }
        Repeater {
            model: sheets.kind === "finder" ? 1 : 0
            delegate: finder
            onItemAdded: (index, item) => sheets.place(item)
        }
        Repeater {
            model: sheets.kind === "directory" ? 1 : 0
            delegate: directory
            onItemAdded: (index, item) => sheets.place(item)
        }
        Repeater {
            model: sheets.kind.startsWith("confirm:") ? 1 : 0
            delegate: confirm
            onItemAdded: (index, item) => sheets.place(item)
        }
    }
    function place(item) {
        item.width = Qt.binding(() => frame.width)
        item.height = Qt.binding(() => Math.min(item.implicitHeight, sheets.height - 32))
        item.forceActiveFocus()
    }

    Component {
        id: compose
        Rectangle {
            objectName: "messages-compose-sheet"
            radius: 16
            color: TarnTokens.surfaceElevated
            implicitHeight: composeColumn.implicitHeight + 32
            Keys.onEscapePressed: sheets.close()
            Column {
                id: composeColumn
                x: 16; y: 16
                width: parent.width - 32
                spacing: 4
                TarnLabel { text: Texts.t("app.messages.compose.title"); textStyle: "title" }
                Item {
                    objectName: "messages-new-text-opacity"
                    width: parent.width
                    height: textRow.implicitHeight
                    opacity: sheets.hub.sources.textsAvailable ? 1.0 : 0.45
                    TarnListTile {
                        id: textRow
                        objectName: "messages-new-text"
                        width: parent.width
                        title: Texts.t("app.messages.compose.text")
                        subtitle: sheets.hub.sources.textsAvailable ? Texts.t("app.messages.compose.text_hint") : Texts.t("app.messages.texts_note")
                        tappable: sheets.hub.sources.textsAvailable
                        onTapped: if (sheets.hub.sources.textsAvailable) { sheets.close(); sheets.smsAsked() }
                    }
                }
                TarnListTile {
                    objectName: "messages-new-chat"
                    width: parent.width
                    title: Texts.t("app.messages.compose.chat")
                    subtitle: Texts.t("app.messages.compose.chat_hint")
                    tappable: true
                    onTapped: sheets.hub.navigation.sheet = "new"
                }
                Item { width: 1; height: 12 }
            }
        }
    }

    Component {
        id: roomMenu
        Rectangle {
            id: menuSheet
            objectName: "chat-room-menu"
            radius: 16
            color: TarnTokens.surfaceElevated
            implicitHeight: menuColumn.implicitHeight + 32
            readonly property var entries: sheets.hub.roomActions.roomMenu(sheets.hub.navigation.sheetRoomId, 0)
            // Given the keyboard, the sheet hands it to its first entry; the arrows move on.
            onActiveFocusChanged: {
                if (!activeFocus) return
                for (let i = 0; i < menuColumn.children.length; ++i) {
                    const child = menuColumn.children[i]
                    if (child.activeFocusOnTab) { child.forceActiveFocus(Qt.TabFocusReason); return }
                }
            }
            Column {
                id: menuColumn
                x: 16; y: 16
                width: parent.width - 32
                spacing: 2
                Repeater {
                    model: menuSheet.entries
                    delegate: TarnListTile {
                        required property var modelData
                        objectName: modelData.key
                        width: menuColumn.width
                        title: Texts.t(modelData.labelKey)
                        destructive: modelData.destructive
                        tappable: true
                        onTapped: sheets.hub.roomActions.chooseRoomAction(sheets.hub.navigation.sheetRoomId, modelData.value)
                    }
                }
            }
        }
    }

    Component {
        id: muteSheet
        Rectangle {
            id: mute
            objectName: "chat-mute-sheet"
            radius: 16
            color: TarnTokens.surfaceElevated
            implicitHeight: muteColumn.implicitHeight + 32
            readonly property roomMuteLook start: sheets.hub.roomActions.muteState()
            property bool mentions: start.mentionsNotify
            // The moment the sheet opened: a picked end must come after it.
            readonly property date openedAt: new Date()
            property bool pickingUntil: false
            // Today and the next 365 days, tomorrow first chosen.
            readonly property var days: {
                const out = []
                for (let i = 0; i <= 365; ++i) {
                    const d = new Date(mute.openedAt.getTime())
                    d.setDate(d.getDate() + i)
                    out.push(Qt.formatDate(d, "ddd d MMM yyyy"))
                }
                return out
            }
            function chooseUntil() {
                const d = new Date(mute.openedAt.getTime())
                d.setDate(d.getDate() + dayPicker.currentIndex)
                const room = sheets.hub.navigation.sheetRoomId
                // A moment not after the opening keeps the sheet open (the hub tells why).
                if (sheets.hub.roomActions.muteRoomUntil(room, d.getFullYear(), d.getMonth() + 1, d.getDate(), hourPicker.currentIndex,
                                             minutePicker.currentIndex, mute.openedAt.getTime(), mute.mentions))
                    sheets.close()
            }
            function choose(choice) {
                const room = sheets.hub.navigation.sheetRoomId
                sheets.close()
                sheets.hub.roomActions.muteRoom(room, choice, mute.mentions)
            }
            Column {
                id: muteColumn
                x: 16; y: 16
                width: parent.width - 32
                spacing: 4
                TarnLabel { text: Texts.t("app.chat_x.mute_title"); textStyle: "title" }
                Repeater {
                    model: [["8h", "app.chat_x.mute_8h"], ["1w", "app.chat_x.mute_1w"], ["always", "app.chat_x.mute_always"]]
                    delegate: TarnListTile {
                        required property var modelData
                        objectName: "chat-mute-" + modelData[0]
                        width: muteColumn.width
                        title: Texts.t(modelData[1])
                        tappable: true
                        onTapped: mute.choose(modelData[0])
                    }
                }
                TarnListTile {
                    objectName: "chat-mute-until"
                    width: muteColumn.width
                    title: Texts.t("app.chat_x.mute_until")
                    tappable: true
                    onTapped: mute.pickingUntil = true
                }
                Column {
                    objectName: "chat-mute-until-picker"
                    visible: mute.pickingUntil
                    width: muteColumn.width
                    spacing: 8
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 8
                        B.Tumbler {
                            id: dayPicker
                            objectName: "chat-mute-until-day"
                            width: 180
                            height: 120
                            visibleItemCount: 3
                            wrap: false
                            model: mute.days
                            // Tomorrow; set once the model is in (a bound index comes before it).
                            Component.onCompleted: dayPicker.currentIndex = 1
                        }
                        B.Tumbler {
                            id: hourPicker
                            objectName: "chat-mute-until-hour"
                            width: 56
                            height: 120
                            visibleItemCount: 3
                            model: 24
                            currentIndex: mute.openedAt.getHours()
                        }
                        B.Tumbler {
                            id: minutePicker
                            objectName: "chat-mute-until-minute"
                            width: 56
                            height: 120
                            visibleItemCount: 3
                            model: 60
                            currentIndex: mute.openedAt.getMinutes()
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        spacing: 8
                        TarnButton {
                            variant: "ghost"
                            size: "small"
                            label: Texts.t("app.chat.cancel")
                            onClicked: mute.pickingUntil = false
                        }
                        TarnButton {
                            objectName: "chat-mute-until-set"
                            size: "small"
                            label: Texts.t("app.chat_x.mute_until_set")
                            onClicked: mute.chooseUntil()
                        }
                    }
                }
                TarnSwitchRow {
                    objectName: "chat-mute-mentions"
                    width: parent.width
                    title: Texts.t("app.chat_x.mute_mentions")
                    value: mute.mentions
                    onChanged: (value) => mute.mentions = value
                }
                TarnListTile {
                    objectName: "chat-unmute"
                    visible: mute.start.muted === true
                    width: parent.width
                    title: Texts.t("app.chat_x.unmute")
                    tappable: true
                    onTapped: mute.choose("")
                }
            }
        }
    }

    Component {
        id: confirm
        Rectangle {
            id: confirmSheet
            objectName: "chat-confirm"
            radius: 16
            color: TarnTokens.surfaceElevated
            implicitHeight: confirmColumn.implicitHeight + 32
            readonly property string action: sheets.kind.substring(8)
            readonly property var texts: ({
                "clear": ["app.chat_x.clear_title", "app.chat_x.clear_body", "app.chat_x.clear"],
                "deleteChat": ["app.chat_x.delete_chat_title", "app.chat_x.delete_chat_body", "app.chat_x.delete_chat"],
                "leave": ["app.chat_x.leave_title", "app.chat_x.leave_body", "app.chat.leave"] })[action]
            Column {
                id: confirmColumn
                x: 16; y: 16
                width: parent.width - 32
                spacing: 12
                TarnLabel { text: Texts.t(confirmSheet.texts[0]); textStyle: "title" }
                TarnLabel { width: parent.width; wrapMode: Text.WordWrap; text: Texts.t(confirmSheet.texts[1]) }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    TarnButton {
                        objectName: "chat-confirm-no"
                        variant: "ghost"
                        size: "small"
                        label: Texts.t("app.chat.cancel")
                        onClicked: sheets.close()
                    }
                    TarnButton {
                        objectName: "chat-confirm-yes"
                        variant: "ghost"
                        size: "small"
                        label: Texts.t(confirmSheet.texts[2])
                        onClicked: {
                            const room = sheets.hub.navigation.sheetRoomId
                            const action = confirmSheet.action
                            sheets.close()
                            sheets.hub.roomActions.performRoomAction(room, action)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: finder
        ChatFinderSheet {
            onCancelled: sheets.close()
            onChosen: (messageId, roomId, seq) => {
                sheets.close()
                sheets.hub.navigation.recordJump(messageId, roomId, seq)
                sheets.roomReady(roomId)
            }
        }
    }

    Component {
        id: directory
        RoomDirectorySheet {
            onCancelled: sheets.close()
            onChosen: (roomId) => {
                sheets.close()
                sheets.roomReady(roomId)
            }
        }
    }

    Component {
        id: newConversation
        NewConversationSheet {
            onCancelled: sheets.close()
            onDone: (roomId) => { sheets.close(); sheets.roomReady(roomId) }
        }
    }
}
