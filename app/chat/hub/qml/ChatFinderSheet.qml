pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design
import Tarn.Registry

// The chat finder: messages found on the server, in every room (from the hub's menu) or in one
// room (from the room screen). chosen(...) carries the picked hit; cancelled() a close without.
Rectangle {
    id: sheet
    objectName: "chat-finder"
    property string roomId: ""
    signal chosen(string messageId, string roomId, real seq)
    signal cancelled()
    radius: 16
    color: TarnTokens.surfaceElevated
    implicitHeight: column.implicitHeight + 32
    function pick(messageId) {
        sheet.choose(finder.hit(messageId))
    }
    function choose(h) {
        if (h.messageId) sheet.chosen(h.messageId, h.roomId, h.seq)
    }
    // Pages on while the end of the hits is near, also when the list is too short to scroll.
    function maybeMore() {
        if (finder.hasMore && !finder.loadingMore && !finder.busy
                && hits.contentHeight - (hits.contentY + hits.height) < 300)
            finder.loadMore()
    }
    Keys.onEscapePressed: sheet.cancelled()

    ChatFinderState {
        id: finder
        roomId: sheet.roomId
        highlightColor: TarnTokens.accentOnSubtle
        highlightBackground: TarnTokens.accentSubtle
        surfaceColor: TarnTokens.surfaceElevated
        onChanged: sheet.maybeMore()
    }
    Component.onCompleted: field.input.forceActiveFocus()
    // Focus given to the sheet goes on to its field (Escape still reaches the sheet).
    onActiveFocusChanged: if (activeFocus) field.input.forceActiveFocus()
    Component.onDestruction: finder.close()

    Column {
        id: column
        x: 16; y: 16
        width: parent.width - 32
        spacing: 8
        Row {
            width: parent.width
            spacing: 8
            TarnTextField {
                id: field
                width: parent.width - go.width - 8
                inputKey: "chat-search-text"
                maxLength: 200
                hint: sheet.roomId !== "" ? Texts.t("app.msg3a.search_room_hint") : Texts.t("app.chat_extras.search_hint")
                onEdited: (text) => finder.setText(text)
                onSubmitted: (text) => finder.searchNow(text)
            }
            TarnIconButton {
                id: go
                objectName: "chat-search-go"
                anchors.verticalCenter: parent.verticalCenter
                icon: TarnIcons.search
                tooltip: Texts.t("app.chat_extras.search_go")
                enabled: !finder.busy
                onClicked: finder.searchNow(field.text)
            }
        }
        // The user's own lists across the rooms, each on its page.
        Flow {
            visible: sheet.roomId === ""
            width: parent.width
            spacing: 8
            Repeater {
                model: sheet.roomId === "" ? ["saved", "mentions", "threads", "reminders", "scheduled"] : []
                delegate: TarnChip {
                    required property string modelData
                    objectName: "chat-collab-" + modelData
                    label: Texts.t("app.chat_collab.list_" + modelData)
                    onTapped: {
                        ShellServices.push("/chat-lists/" + modelData)
                        sheet.cancelled()
                    }
                }
            }
        }
        TarnSpinner {
            objectName: "chat-search-busy"
            visible: finder.busy
            anchors.horizontalCenter: parent.horizontalCenter
        }
        TarnLabel {
            objectName: "chat-search-none"
            visible: !finder.busy && !finder.failed && finder.searched && finder.hitCount === 0
            text: Texts.t("app.chat_extras.search_none")
            color: TarnTokens.textSecondary
        }
        TarnLabel {
            objectName: "chat-search-failed"
            visible: !finder.busy && finder.failed
            text: Texts.t("app.chat.err.generic")
            color: TarnTokens.danger
        }
        ListView {
            id: hits
            objectName: "chat-search-hits"
            visible: !finder.busy && !finder.failed && finder.hitCount > 0
            width: parent.width
            height: Math.min(contentHeight, (sheet.Window.window ? sheet.Window.window.height : 800) * 0.55)
            clip: true
            activeFocusOnTab: true
            keyNavigationEnabled: true
            boundsBehavior: Flickable.StopAtBounds
            model: finder.rows
            onContentYChanged: sheet.maybeMore()
            onContentHeightChanged: sheet.maybeMore()
            Keys.onReturnPressed: if (hits.currentItem) sheet.pick((hits.currentItem as FinderHitRow).messageId)
            delegate: FinderHitRow {
                width: hits.width
                showRoom: sheet.roomId === ""
                roomText: roomLabelKey !== "" ? Texts.t(roomLabelKey) : roomLabel
                current: ListView.isCurrentItem && hits.activeFocus
                onTapped: sheet.pick(messageId)
            }
        }
        TarnSpinner {
            objectName: "chat-search-more"
            visible: finder.hasMore && !finder.busy && !finder.failed
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Item { width: 1; height: 12 }
    }
}
