pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design

// Route "/chat-admin/archives": the company's chat archive files, each with Download.
SimplePage {
    id: page
    objectName: "chat-archives-page"
    property var route
    title: Texts.t("app.chat_adm.archives_title")

    ChatArchivesState { id: st; objectName: "chat-archives-state" }
    Component.onCompleted: st.start()

    TarnSpinner { visible: !st.loaded && !st.failed; anchors.horizontalCenter: parent.horizontalCenter }
    TarnNotice {
        objectName: "chat-archives-failed"
        visible: st.failed && !st.loaded
        width: parent.width
        tone: "danger"
        message: Texts.t("app.chat_adm.archives_failed")
    }
    TarnNotice {
        objectName: "chat-archives-problem"
        visible: st.problem
        width: parent.width
        tone: "danger"
        message: Texts.t("app.chat_adm.download_failed")
    }
    TarnNotice {
        objectName: "chat-archives-saved"
        visible: !st.problem && st.savedPath !== ""
        width: parent.width
        tone: "success"
        message: Texts.t("app.chat_adm.archive_saved", { "path": st.savedPath })
    }
    TarnEmptyState {
        objectName: "chat-archives-empty"
        visible: st.loaded && st.count === 0
        width: parent.width
        icon: TarnIcons.inbox
        title: Texts.t("app.chat_adm.archives_none")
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
                    required property string name
                    required property string sizeText
                    objectName: "chat-archive-" + name
                    width: rows.width
                    title: name
                    subtitle: sizeText
                    trailing: Component {
                        TarnButton {
                            objectName: "chat-archive-get-" + row.name
                            variant: "secondary"
                            size: "small"
                            enabled: st.busyName === ""
                            loading: st.busyName === row.name
                            label: Texts.t("app.chat_adm.download")
                            onClicked: st.download(row.name)
                        }
                    }
                }
            }
        }
    }
}
