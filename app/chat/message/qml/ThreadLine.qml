import QtQuick
import Tarn.Design
import Tarn.Registry

// Replies in a thread under their root: how many, how many are new, whether I follow it.
Item {
    id: line
    property var deco: ({})
    property int rev: ShellServices.textRevision
    function tr(key: string, args): string { return ShellServices.text(key, line.rev, args || {}) }
    property string messageId: ""
    signal open()
    objectName: "chat-thread-line-" + messageId
    implicitWidth: threadRow.implicitWidth
    implicitHeight: threadRow.implicitHeight + 4
    Accessible.role: Accessible.Button
    Accessible.name: replies.text
    Accessible.onPressAction: line.open()
    Row {
        id: threadRow
        y: 2
        spacing: 4
        TarnIcon { anchors.verticalCenter: parent.verticalCenter; code: TarnIcons.message; size: 14; color: TarnTokens.accent }
        TarnLabel {
            id: replies
            objectName: "chat-replies-" + line.messageId
            anchors.verticalCenter: parent.verticalCenter
            textStyle: "label"
            color: TarnTokens.accentText
            text: line.tr("app.chat_collab.thread_replies", { count: line.deco.count || 0 })
        }
        Rectangle {
            objectName: "chat-thread-unread-" + line.messageId
            visible: (line.deco.unread || 0) > 0
            anchors.verticalCenter: parent.verticalCenter
            width: unreadText.implicitWidth + 10; height: unreadText.implicitHeight + 2
            radius: 8
            color: TarnTokens.accent
            TarnLabel {
                id: unreadText
                anchors.centerIn: parent
                textStyle: "label"
                color: TarnTokens.onAccent
                text: line.tr("app.chat_collab.thread_new", { count: line.deco.unread || 0 })
            }
        }
        TarnIcon {
            visible: line.deco.following === true
            anchors.verticalCenter: parent.verticalCenter
            code: TarnIcons.bell; size: 12
            Accessible.name: line.tr("app.chat_collab.thread_following")
        }
    }
    TapHandler { onTapped: line.open() }
}
