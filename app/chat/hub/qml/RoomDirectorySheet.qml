pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// The company's listed rooms: join an open room, ask to join one that takes requests, withdraw
// a request, or open a room already joined. chosen(roomId) closes on a room; cancelled() without.
Rectangle {
    id: sheet
    objectName: "chat-directory"
    signal chosen(string roomId)
    signal cancelled()
    radius: 16
    color: TarnTokens.surfaceElevated
    implicitHeight: column.implicitHeight + 32
    readonly property real listHeight: (sheet.Window.window ? sheet.Window.window.height : 800) * 0.6
    function subtitleOf(pieces) {
        return pieces.map(p => p.key !== undefined ? Texts.t(p.key, p.args) : p.text).join(" · ")
    }
    function toast(message) { TarnItems.showToast(sheet, message, {}) }
    Keys.onEscapePressed: {
        if (directory.askingNote) directory.cancelNote()
        else sheet.cancelled()
    }

    RoomDirectorySheetState {
        id: directory
        onChosen: (roomId) => sheet.chosen(roomId)
        onToast: (textKey) => sheet.toast(Texts.t(textKey))
    }
    Component.onCompleted: { directory.start(); field.input.forceActiveFocus() }
    Component.onDestruction: directory.close()
    // Focus given to the sheet goes on to the field in front (Escape still reaches the sheet).
    onActiveFocusChanged: if (activeFocus) (directory.askingNote ? note : field).input.forceActiveFocus()

    Column {
        id: column
        x: 16; y: 16
        width: parent.width - 32
        spacing: 8
        visible: !directory.askingNote
        TarnLabel { text: Texts.t("app.chat_x.browse_title"); textStyle: "title" }
        Row {
            width: parent.width
            spacing: 8
            TarnTextField {
                id: field
                width: parent.width - go.width - 8
                inputKey: "chat-directory-search"
                maxLength: 100
                hint: Texts.t("app.chat_x.browse_search")
                text: directory.query
                onEdited: (text) => directory.query = text
                onSubmitted: directory.submit()
                Keys.onDownPressed: rooms.forceActiveFocus()
            }
            TarnIconButton {
                id: go
                objectName: "chat-directory-go"
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.search
                tooltip: Texts.t("app.chat_x.browse_search")
                onClicked: directory.submit()
            }
        }
        TarnNotice {
            objectName: "chat-directory-failed"
            visible: directory.failed
            width: parent.width
            tone: "danger"
            message: directory.errorDetail !== "" ? Texts.t(directory.errorKey) + " " + directory.errorDetail : Texts.t(directory.errorKey)
        }
        TarnSpinner {
            visible: !directory.failed && !directory.loaded
            anchors.horizontalCenter: parent.horizontalCenter
        }
        TarnLabel {
            objectName: "chat-directory-none"
            visible: !directory.failed && directory.loaded && directory.count === 0
            text: Texts.t("app.chat_x.browse_none")
            color: TarnTokens.textSecondary
        }
        ListView {
            id: rooms
            objectName: "chat-directory-rooms"
            visible: !directory.failed && directory.count > 0
            width: parent.width
            height: Math.min(contentHeight, sheet.listHeight)
            clip: true
            activeFocusOnTab: true
            keyNavigationEnabled: true
            currentIndex: -1
            boundsBehavior: Flickable.StopAtBounds
            model: directory.rows
            onActiveFocusChanged: if (activeFocus && currentIndex < 0 && count > 0) currentIndex = 0
            Keys.onReturnPressed: if (rooms.currentItem) directory.act((rooms.currentItem as DirectoryRoomRow).roomId)
            Keys.onEnterPressed: if (rooms.currentItem) directory.act((rooms.currentItem as DirectoryRoomRow).roomId)
            delegate: DirectoryRoomRow {
                width: rooms.width
                subtitleText: sheet.subtitleOf(subtitle)
                current: ListView.isCurrentItem && rooms.activeFocus
                onActed: directory.act(roomId)
            }
        }
        Item { width: 1; height: 12 }
    }

    // The note sent with a join request.
    Column {
        id: noteColumn
        objectName: "chat-request-dialog"
        x: 16; y: 16
        width: parent.width - 32
        spacing: 12
        visible: directory.askingNote
        onVisibleChanged: {
            if (visible) {
                note.text = ""
                note.input.forceActiveFocus()
            } else {
                field.input.forceActiveFocus()
            }
        }
        TarnLabel { text: Texts.t("app.chat_x.request_join"); textStyle: "title" }
        TarnTextField {
            id: note
            width: parent.width
            inputKey: "chat-request-note"
            label: Texts.t("app.chat_x.request_note")
            maxLines: 4
            maxLength: 500
            onEdited: (value) => note.text = value
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TarnButton {
                objectName: "chat-request-cancel"
                variant: "ghost"
                size: "small"
                label: Texts.t("app.chat.cancel")
                onClicked: directory.cancelNote()
            }
            TarnButton {
                objectName: "chat-request-send"
                variant: "ghost"
                size: "small"
                label: Texts.t("app.chat_x.request_send")
                onClicked: directory.answerNote(note.text)
            }
        }
    }
}
