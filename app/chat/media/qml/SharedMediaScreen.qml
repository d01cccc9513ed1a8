pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Chat
import Tarn.Design
import Tarn.Registry

// Route "/chat/:id/shared": what was shared in a room, in four tabs (photos and videos by month,
// files, voice messages, links) with a search field. A photo or video opens the viewer over
// the tab's photos and videos, a file or voice message is saved to Downloads, a link opens
// through the link check.
SimplePage {
    id: page
    objectName: "chat-shared-" + page.roomId
    property var route
    readonly property string roomId: page.route && page.route.params ? page.route.params.id || "" : ""
    title: Texts.t("app.chat_collab.shared")

    SharedMediaState {
        id: st
        roomId: page.roomId
    }
    MediaViewerState { id: viewerState }
    Component.onCompleted: st.start()

    TarnSegmented {
        objectName: "chat-shared-tabs"
        width: parent.width
        height: 36
        selected: st.tab
        options: [{key: "chat-shared-tab-media", value: 0, label: Texts.t("app.chat_collab.shared_media")},
                  {key: "chat-shared-tab-files", value: 1, label: Texts.t("app.chat_collab.shared_files")},
                  {key: "chat-shared-tab-voice", value: 2, label: Texts.t("app.chat_collab.shared_voice")},
                  {key: "chat-shared-tab-links", value: 3, label: Texts.t("app.chat_collab.shared_links")}]
        onChanged: (value) => st.tab = value
    }
    TarnSearchField {
        objectName: "chat-shared-search"
        inputKey: "chat-shared-search-input"
        width: parent.width
        hint: Texts.t("app.chat_collab.shared_search")
        onChanged: (text) => st.search = text
    }
    TarnErrorPanel {
        visible: st.error
        width: parent.width
        message: Texts.t("app.chat.err.generic")
        canRetry: true
        retryLabel: Texts.t("app.convo.retry")
        retryKey: "chat-shared-retry"
        onRetry: st.load(false)
    }
    TarnSpinner { visible: st.loading; anchors.horizontalCenter: parent.horizontalCenter }
    TarnEmptyState {
        objectName: "chat-shared-empty"
        visible: st.empty && !st.error
        width: parent.width
        title: Texts.t("app.chat_collab.shared_none")
    }
    Flow {
        objectName: "chat-shared-list"
        width: parent.width
        spacing: st.tab === 0 ? 4 : 8
        Repeater {
            model: st.rows
            delegate: Item {
                id: cell
                required property string messageId
                required property string kind
                required property string monthKey
                required property string monthText
                required property string title
                required property string titleKey
                required property string typeKey
                required property string subtitle
                required property string fileKind
                required property string colour
                required property bool video
                required property string duration
                required property string url
                required property string host
                required property string imageSource
                readonly property real tile: Math.floor((page.width > 700 ? 600 : parent.width - 12) / 4)
                objectName: cell.kind === "month" ? cell.monthKey : "chat-shared-" + cell.messageId
                width: cell.kind === "media" ? cell.tile : parent.width
                height: cell.kind === "media" ? cell.tile : cell.kind === "month" ? 32 : body.implicitHeight + 16
                Accessible.role: cell.kind === "month" ? Accessible.Heading : Accessible.Button
                Accessible.name: cell.kind === "month" ? cell.monthText : cell.titleKey !== "" ? Texts.t(cell.titleKey, {name: cell.title}) : cell.title

                TarnLabel {
                    visible: cell.kind === "month"
                    anchors.bottom: parent.bottom
                    textStyle: "labelSmall"
                    color: TarnTokens.textSecondary
                    text: cell.monthText
                }
                Rectangle {
                    visible: cell.kind === "media"
                    anchors.fill: parent
                    radius: 6
                    clip: true
                    color: TarnTokens.surface
                    Image {
                        anchors.fill: parent
                        visible: cell.imageSource !== ""
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        sourceSize.width: cell.tile * 2
                        sourceSize.height: cell.tile * 2
                        source: cell.imageSource
                    }
                    TarnIcon {
                        anchors.centerIn: parent
                        visible: cell.imageSource === ""
                        code: cell.video ? TarnIcons.video : TarnIcons.inbox
                    }
                    Rectangle {
                        visible: cell.video
                        anchors.left: parent.left; anchors.bottom: parent.bottom; anchors.margins: 4
                        width: badge.implicitWidth + 12; height: 20; radius: 10
                        color: Qt.rgba(0, 0, 0, 0.6)
                        TarnLabel {
                            id: badge
                            objectName: cell.duration !== "" ? "chat-shared-duration-" + cell.messageId : ""
                            anchors.centerIn: parent
                            textStyle: "caption"
                            color: "white"
                            text: "▶ " + cell.duration
                        }
                    }
                }
                Column {
                    id: body
                    visible: cell.kind !== "media" && cell.kind !== "month"
                    x: cell.kind === "files" ? 56 : 8
                    y: 8
                    width: parent.width - x - 8
                    spacing: 2
                    TarnLabel {
                        visible: cell.kind === "links" && cell.host !== ""
                        textStyle: "labelSmall"
                        text: cell.host
                    }
                    TarnLabel {
                        width: parent.width
                        elide: cell.kind === "links" ? Text.ElideNone : Text.ElideRight
                        wrapMode: cell.kind === "links" ? Text.WrapAnywhere : Text.NoWrap
                        maximumLineCount: 4
                        color: cell.kind === "links" ? TarnTokens.accent : TarnTokens.textPrimary
                        text: cell.kind === "links" ? cell.url
                              : cell.kind === "voice" ? "🎤 " + (cell.duration !== "" ? cell.duration : Texts.t(cell.titleKey))
                              : cell.titleKey !== "" ? Texts.t(cell.titleKey, {name: cell.title}) : cell.title
                    }
                    TarnLabel {
                        width: parent.width
                        elide: Text.ElideRight
                        textStyle: "caption"
                        color: TarnTokens.textSecondary
                        text: (cell.typeKey !== "" ? Texts.t(cell.typeKey) + " · " : "") + cell.subtitle
                    }
                }
                Item {
                    objectName: cell.kind === "files" ? "chat-shared-icon-" + cell.fileKind + "-" + cell.messageId : ""
                    visible: cell.kind === "files"
                    x: 4; y: 8
                    width: 44; height: 44
                    Rectangle {
                        anchors.fill: parent; radius: 10; opacity: 0.14
                        color: cell.colour !== "" ? cell.colour : TarnTokens.textSecondary
                    }
                    TarnLabel {
                        anchors.centerIn: parent
                        textStyle: "labelSmall"
                        color: cell.colour !== "" ? cell.colour : TarnTokens.textSecondary
                        text: cell.fileKind.toUpperCase().slice(0, 4)
                    }
                }
                TapHandler {
                    enabled: cell.kind !== "month"
                    onTapped: {
                        if (cell.kind === "media") st.openInViewer(viewerState, cell.messageId)
                        else if (cell.kind === "links") ShellServices.openExternalLink(cell.url)
                        else st.saveFile(cell.messageId)
                    }
                }
            }
        }
    }
    TarnButton {
        objectName: "chat-shared-more"
        visible: st.hasMore
        variant: "ghost"
        label: Texts.t("app.chat.older")
        onClicked: st.load(true)
    }
    TarnLabel {
        objectName: "chat-shared-notice"
        visible: st.noticeKey !== ""
        textStyle: "caption"
        color: TarnTokens.textSecondary
        text: st.noticeKey !== "" ? Texts.t(st.noticeKey) : ""
    }

    MediaViewer {
        parent: page
        anchors.fill: parent
        z: 10
        viewerState: viewerState
    }
}
