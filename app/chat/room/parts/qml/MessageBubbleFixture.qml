import QtQuick
import Tarn.Chat
import Tarn.Design

// A message given as JSON, shown as the room shows it (for the gallery and tests): its row
// and bubble come from the room's own builder.
Item {
    id: fixture
    property var message: ({})
    property var context: ({})
    property bool groupLike: true
    readonly property var row: RoomRows.fixture(message, context)
    implicitHeight: line.visible ? line.implicitHeight : notice.visible ? notice.implicitHeight : bubble.implicitHeight
    height: implicitHeight
    MemberLineView {
        id: line
        visible: fixture.row.bubble !== undefined && fixture.row.bubble.kind === "member"
        width: parent.width
        view: fixture.row.bubble || ({})
        messageId: fixture.row.messageId || ""
        tr: Texts.t
    }
    RetentionNotice {
        id: notice
        visible: fixture.row.bubble !== undefined && fixture.row.bubble.kind === "retention"
        width: parent.width
        view: fixture.row.bubble || ({})
        messageId: fixture.row.messageId || ""
    }
    MessageBubble {
        id: bubble
        visible: !line.visible && !notice.visible
        width: parent.width
        messageId: fixture.row.messageId || ""
        text: fixture.row.text || ""
        textKey: fixture.row.textKey || ""
        senderName: fixture.row.senderName || ""
        mine: fixture.row.mine === true
        time: fixture.row.time || ""
        delivery: fixture.row.delivery || "none"
        run: fixture.row.run || "single"
        edited: fixture.row.edited === true
        deleted: fixture.row.deleted === true
        reactions: fixture.row.reactions || []
        myReactions: fixture.row.myReactions || []
        attachmentKind: fixture.row.attachmentKind || ""
        attachmentName: fixture.row.attachmentName || ""
        imageSource: fixture.row.imageSource || ""
        attachmentId: fixture.row.attachmentId || ""
        duration: fixture.row.duration || ""
        bubble: fixture.row.bubble || ({})
        groupLike: fixture.groupLike
    }
}
