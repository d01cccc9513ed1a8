import QtQuick
import Tarn

// The hub's sheets over a scrim, at most 560 wide: the compose choice (text or chat), then the
// new conversation. roomReady carries the room a new conversation opened.
Item {
    id: sheets
    property var hub: null
    readonly property string kind: hub ? hub.sheet : ""
    signal roomReady(string roomId)
    visible: kind !== ""
    readonly property int rev: Shell.textRevision
    function t(key, args) { return Shell.text(key, sheets.rev, args || {}) }
    function close() { hub.sheet = "" }

    Rectangle {
        anchors.fill: parent
        color: "#80000000"
        MouseArea { anchors.fill: parent; onClicked: sheets.close() }
    }
    Keys.onEscapePressed: sheets.close()
    Loader {
        id: loader
        anchors.centerIn: parent
        width: Math.min(560, sheets.width - 32)
        height: Math.min(item ? item.implicitHeight : 0, sheets.height - 32)
        sourceComponent: sheets.kind === "compose" ? compose : sheets.kind === "new" ? newConversation : null
        onLoaded: item.forceActiveFocus()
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
                TarnLabel { text: sheets.t("app.messages.compose.title"); textStyle: "title" }
                Item {
                    objectName: "messages-new-text-opacity"
                    width: parent.width
                    height: textRow.implicitHeight
                    opacity: sheets.hub.textsAvailable ? 1.0 : 0.45
                    TarnListTile {
                        id: textRow
                        objectName: "messages-new-text"
                        width: parent.width
                        title: sheets.t("app.messages.compose.text")
                        subtitle: sheets.hub.textsAvailable ? sheets.t("app.messages.compose.text_hint") : sheets.t("app.messages.texts_note")
                        tappable: sheets.hub.textsAvailable
                        onTapped: if (sheets.hub.textsAvailable) sheets.close()
                    }
                }
                TarnListTile {
                    objectName: "messages-new-chat"
                    width: parent.width
                    title: sheets.t("app.messages.compose.chat")
                    subtitle: sheets.t("app.messages.compose.chat_hint")
                    tappable: true
                    onTapped: sheets.hub.sheet = "new"
                }
                Item { width: 1; height: 12 }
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
