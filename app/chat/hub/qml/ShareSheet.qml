pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tarn.Chat
import Tarn.Design
import Tarn.Platform
import Tarn.Registry

// Route "/share": what the desktop shared into the app goes to up to ten chats and colleagues,
// with a message. After the first send only Retry (the failed ones) and Done remain.
Item {
    id: page
    objectName: "share-sheet"
    property var route
    readonly property bool wide: width >= 720

    ShareSheetState {
        id: st
        objectName: "share-sheet-state"
        onLeave: (location) => ShellServices.go(location)
    }
    Component.onCompleted: st.start()

    Shortcut {
        sequences: ["Esc"]
        enabled: !st.sending && page.RouterPage.current && !ShellServices.sheets.open
        onActivated: st.cancel()
    }

    Rectangle { anchors.fill: parent; color: TarnTokens.background }
    Item {
        id: bar
        width: parent.width; height: 56
        TarnIconButton {
            objectName: "share-cancel"
            x: 8; anchors.verticalCenter: parent.verticalCenter
            icon: TarnIcons.close
            tooltip: Texts.t("app.chat_and.share_cancel")
            enabled: !st.sending
            onClicked: st.cancel()
        }
        TarnLabel {
            anchors.centerIn: parent
            text: Texts.t("app.msg3s.title")
            textStyle: "headline"
        }
        Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
    }
    TarnLabel {
        objectName: "share-empty"
        visible: !st.hasShare
        anchors.centerIn: parent
        text: Texts.t("app.chat_and.share_empty")
        color: TarnTokens.textSecondary
    }

    Item {
        id: body
        visible: st.hasShare
        y: bar.height + 12
        width: Math.min(720, page.width - 32)
        x: (page.width - width) / 2
        height: page.height - y - 12

        Column {
            id: top
            width: parent.width
            spacing: 12
            SharePreviewStrip {
                width: parent.width
                visible: st.preview.count > 0 || st.preview.dropped > 0
                tiles: st.preview.tiles
                count: st.preview.count
                dropped: st.preview.dropped
            }
            TarnLabel {
                objectName: "share-unreadable"
                visible: st.preview.unreadableNames !== ""
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: TarnTokens.dangerText
                text: Texts.t("app.chat_and.share_unreadable", { "names": st.preview.unreadableNames })
            }
            TarnSearchInput {
                width: parent.width
                fieldKey: "share-search"
                hint: Texts.t("app.msg3s.search")
                clearTooltip: Texts.t("app.msg3s.clear_search")
                onChanged: (text) => st.targets.query = text
            }
        }

        ListView {
            id: targets
            objectName: "share-targets"
            anchors { top: top.bottom; topMargin: 8; bottom: panel.top; bottomMargin: 8 }
            width: parent.width
            clip: true
            visible: !st.targets.loading && count > 0
            model: st.targets.rows
            keyNavigationEnabled: true
            Accessible.role: Accessible.List
            Accessible.name: Texts.t("app.msg3s.title")
            delegate: Column {
                id: entry
                required property string rowKey
                required property string kind
                required property string itemId
                required property string section
                required property string rowTitle
                required property string rowSubtitle
                required property bool picked
                required property bool sectionStart
                width: targets.width
                TarnSectionHeading {
                    visible: entry.sectionStart
                    width: parent.width
                    text: Texts.t(entry.section === "chats" ? "app.msg3s.chats" : "app.msg3s.people")
                }
                TarnListTile {
                    id: row
                    objectName: entry.kind === "room" ? "share-room-" + entry.itemId : "share-person-" + entry.itemId
                    width: parent.width
                    tappable: !st.sending && !st.attempted
                    title: entry.rowTitle
                    subtitle: entry.rowSubtitle
                    Accessible.name: entry.rowTitle + (entry.picked ? ", " + Texts.t("app.msg3s.picked") : "")
                    onTapped: st.targets.toggle(entry.rowKey)
                    leading: Component {
                        TarnAvatar { size: 40; name: entry.rowTitle }
                    }
                    trailing: Component {
                        TarnIcon {
                            code: TarnIcons.check
                            size: 20
                            color: entry.picked ? TarnTokens.accent : TarnTokens.border
                        }
                    }
                }
            }
        }
        TarnSpinner {
            visible: st.targets.loading
            anchors { horizontalCenter: parent.horizontalCenter; top: top.bottom; topMargin: 24 }
        }
        TarnLabel {
            objectName: "share-none"
            visible: !st.targets.loading && st.targets.emptyText !== ""
            anchors { top: top.bottom; topMargin: 24 }
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: st.targets.emptyText
            color: TarnTokens.textSecondary
        }

        Column {
            id: panel
            anchors.bottom: parent.bottom
            width: parent.width
            spacing: 8
            Column {
                objectName: "share-progress"
                visible: st.sending && st.progressTotal > 1
                width: parent.width
                spacing: 4
                TarnLabel {
                    text: Texts.t("app.msg3s.sending_chats", { "done": st.progressDone, "total": st.progressTotal })
                }
                ProgressBar {
                    width: parent.width
                    from: 0; to: Math.max(1, st.progressTotal); value: st.progressDone
                    Accessible.name: Texts.t("app.msg3s.sending_chats", { "done": st.progressDone, "total": st.progressTotal })
                }
            }
            TarnNotice {
                objectName: "share-limit"
                visible: st.targets.limitHit
                width: parent.width
                tone: "warning"
                message: Texts.t("app.msg3s.limit", { "max": 10 })
            }
            TarnNotice {
                objectName: "share-failed"
                visible: st.failureText !== ""
                width: parent.width
                tone: "danger"
                message: st.failureText
            }
            Row {
                visible: st.attempted && !st.sending
                spacing: 8
                TarnButton {
                    objectName: "share-retry"
                    visible: st.canRetry
                    variant: "secondary"
                    size: "small"
                    label: Texts.t("app.msg3s.retry")
                    onClicked: st.retry()
                }
                TarnButton {
                    objectName: "share-done"
                    variant: "ghost"
                    size: "small"
                    label: Texts.t("app.msg3s.done")
                    onClicked: st.done()
                }
            }
            TarnLabel {
                objectName: "share-to"
                visible: st.targets.toLine !== ""
                width: parent.width
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: st.targets.toLine
                color: TarnTokens.textSecondary
            }
            Row {
                width: parent.width
                spacing: 8
                TarnTextField {
                    id: message
                    width: parent.width - send.width - 8
                    inputKey: "share-message"
                    hint: Texts.t("app.msg3s.message_hint")
                    maxLines: 4
                    text: st.message
                    enabled: !st.attempted && !st.sending
                    onEdited: (text) => st.message = text
                }
                TarnIconButton {
                    id: send
                    objectName: "share-send"
                    anchors.bottom: parent.bottom
                    icon: TarnIcons.send
                    filled: true
                    tooltip: Texts.t("app.chat_and.share_send")
                    enabled: st.canSend
                    loading: st.sending
                    onClicked: st.send()
                }
            }
        }
    }
}
