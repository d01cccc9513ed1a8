pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// Picks colleagues to add to a room: done(ids) with the ticked ones in the order they were
// ticked, cancelled() without. The page that opened it adds them.
Rectangle {
    id: sheet
    objectName: "chat-add-members"
    property var excluded: []
    property string ownId: ""
    signal done(var userIds)
    signal cancelled()
    radius: 16
    color: TarnTokens.surfaceElevated
    implicitHeight: column.implicitHeight + 32
    Keys.onEscapePressed: sheet.cancelled()

    AddMembersState { id: picker }
    Component.onCompleted: picker.start(sheet.excluded, sheet.ownId)

    Column {
        id: column
        x: 16; y: 16
        width: parent.width - 32
        spacing: 8
        TarnLabel { text: Texts.t("app.chat_extras.add_members"); textStyle: "title" }
        TarnNotice {
            objectName: "chat-add-failed"
            visible: picker.loadFailed
            width: parent.width
            tone: "danger"
            message: Texts.t("app.chat.err.generic")
        }
        TarnSpinner {
            visible: !picker.loaded && !picker.loadFailed
            anchors.horizontalCenter: parent.horizontalCenter
        }
        TarnLabel {
            objectName: "chat-add-none"
            visible: picker.loaded && picker.candidateCount === 0
            text: Texts.t("app.chat_extras.add_members_none")
            color: TarnTokens.textSecondary
        }
        ListView {
            id: people
            objectName: "chat-add-people"
            visible: picker.loaded && picker.candidateCount > 0
            width: parent.width
            height: Math.min(contentHeight, (sheet.Window.window ? sheet.Window.window.height : 800) * 0.4)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: picker.rows
            delegate: SelectableTile {
                required property string rowKey
                required property string userId
                required property string name
                required property string extension
                required property bool picked
                objectName: rowKey
                width: people.width
                title: name
                subtitle: extension
                selected: picked
                onChanged: picker.toggle(userId)
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            TarnButton {
                objectName: "chat-add-cancel"
                variant: "ghost"
                label: Texts.t("app.chat.cancel")
                onClicked: sheet.cancelled()
            }
            TarnButton {
                objectName: "chat-add-go"
                enabled: picker.picked.length > 0
                label: Texts.t("app.chat_extras.add")
                onClicked: sheet.done(picker.picked)
            }
        }
    }
}
