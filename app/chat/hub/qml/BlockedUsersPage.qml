pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// Route "/chat-admin/blocked": the people the user blocked in chat, each with Unblock.
SimplePage {
    id: page
    objectName: "chat-blocks-page"
    property var route
    title: Texts.t("app.chat_adm.blocks_title")

    BlockedPeoplePage { id: st }
    Component.onCompleted: st.start()

    TarnSpinner { visible: !st.loaded && !st.failed; anchors.horizontalCenter: parent.horizontalCenter }
    TarnNotice {
        objectName: "chat-blocks-failed"
        visible: st.failed && !st.loaded
        width: parent.width
        tone: "danger"
        message: Texts.t("app.chat_adm.load_failed")
    }
    TarnNotice {
        objectName: "chat-blocks-problem"
        visible: st.problem
        width: parent.width
        tone: "danger"
        message: Texts.t("app.chat_ctl.failed")
    }
    TarnEmptyState {
        objectName: "chat-blocks-empty"
        visible: st.loaded && st.count === 0
        width: parent.width
        icon: TarnIcons.person
        title: Texts.t("app.chat_adm.blocks_none")
    }
    TarnSection {
        visible: st.loaded && st.count > 0
        width: parent.width
        Column {
            id: rows
            width: parent ? parent.width : 0
            Repeater {
                model: st.rows
                delegate: TarnListTile {
                    id: row
                    required property string userId
                    required property string name
                    objectName: "chat-blocked-" + userId
                    width: rows.width
                    title: name
                    trailing: Component {
                        TarnButton {
                            objectName: "chat-unblock-" + row.userId
                            variant: "secondary"
                            size: "small"
                            label: Texts.t("app.chat_adm.unblock")
                            onClicked: st.unblock(row.userId)
                        }
                    }
                }
            }
        }
    }
}
