pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Design
import Tarn.Inbox
import Tarn.Registry

// The supervisor console's team inbox: the conversations waiting for somebody and those given to
// a person; answer one, give it to a person, or close it after a question. The console loads this
// panel from the inbox feature and hands in its refresh period.
Item {
    id: panel
    objectName: "supervisor-view-inboxes"
    property int refreshMs: 0

    function t(key, args) { return Texts.t("app.supervisor_area." + key, args) }

    TeamInboxPanelState {
        id: st
        objectName: "supervisor-inbox-state"
        refreshMs: panel.refreshMs
    }
    Component.onCompleted: st.start()

    function askAssign(conversationId) {
        const people = st.people
        const items = []
        for (let i = 0; i < people.length; ++i)
            items.push({ value: people[i].id, label: people[i].label, key: "inbox-assign-" + people[i].id })
        ShellServices.sheets.showAdaptiveSheet({
            title: panel.t("inbox_assign_title"),
            message: people.length === 0 ? panel.t("inbox_no_people") : "",
            items: items
        }, function (chosen) {
            if (chosen !== undefined) st.assign(conversationId, chosen)
        })
    }

    TarnErrorPanel {
        visible: !st.hasData && st.failed
        anchors.fill: parent
        message: panel.t("inbox_load_failed")
        canRetry: true
        retryLabel: Texts.t("app.panels.retry")
        onRetry: st.retry()
    }
    TarnSkeletonList {
        visible: !st.hasData && !st.failed
        width: parent.width
        rowCount: 6
        semanticsLabel: Texts.t("app.polish.loading")
    }
    Flickable {
        id: flick
        objectName: "team-inbox-list"
        visible: st.hasData
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        Column {
            id: column
            x: 16; y: 8; width: flick.width - 32
            spacing: 8
            TarnLabel {
                width: parent.width
                text: panel.t("inbox_lead")
                color: TarnTokens.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 4
            }
            TarnSegmented {
                objectName: "inbox-filter"
                width: Math.min(parent.width, 480)
                selected: st.filter
                options: [{ key: "inbox-filter-waiting", value: "waiting",
                            label: panel.t("inbox_waiting") + " (" + st.waitingCount + ")" },
                          { key: "inbox-filter-assigned", value: "assigned",
                            label: panel.t("inbox_assigned") + " (" + st.assignedCount + ")" }]
                onChanged: (value) => st.filter = value
            }
            TarnNotice {
                objectName: st.noticeIsError ? "inbox-error" : "inbox-notice"
                visible: st.notice !== ""
                width: parent.width
                tone: st.noticeIsError ? "danger" : "success"
                message: st.notice !== "" ? panel.t(st.notice, { "name": st.noticeArg }) : ""
            }
            TarnEmptyState {
                objectName: "inbox-empty"
                visible: rowsRepeater.count === 0
                width: parent.width
                icon: TarnIcons.message
                title: panel.t("inbox_empty")
            }
            Repeater {
                id: rowsRepeater
                model: st.rows
                delegate: TarnCard {
                    id: card
                    required property string conversationId
                    required property string contactName
                    required property string channelKind
                    required property string assigneeKey
                    required property string assigneeName
                    required property bool unnamed
                    required property int unread
                    readonly property string who: {
                        const parts = [card.channelKind]
                        parts.push(card.assigneeKey === "inbox_not_assigned" ? panel.t("inbox_not_assigned")
                            : panel.t("inbox_assigned_to", { "name": card.unnamed ? panel.t("alert_unnamed") : card.assigneeName }))
                        if (card.unread > 0) parts.push(panel.t("inbox_unread", { "count": card.unread }))
                        return parts.join(" · ")
                    }
                    objectName: "inbox-row-" + conversationId
                    width: column.width
                    padding: 0
                    Column {
                        width: parent.width
                        bottomPadding: 12
                        TarnListTile {
                            width: parent.width
                            title: card.contactName
                            subtitle: card.who
                            subtitleMaxLines: 1
                            subtitleKey: "inbox-who-" + card.conversationId
                            leading: Component {
                                TarnAvatar { name: card.contactName; size: 36 }
                            }
                            Accessible.name: card.contactName + ", " + card.who
                        }
                        Flow {
                            x: 16
                            width: parent.width - 32
                            spacing: 8
                            TarnButton {
                                objectName: "inbox-answer-" + card.conversationId
                                size: "small"
                                variant: "primary"
                                label: panel.t("inbox_answer")
                                Accessible.name: label + ", " + card.contactName
                                onClicked: ShellServices.push("/inbox/" + encodeURIComponent(card.conversationId))
                            }
                            TarnButton {
                                objectName: "inbox-assign-" + card.conversationId
                                size: "small"
                                variant: "secondary"
                                label: panel.t("inbox_assign")
                                enabled: st.busyId === ""
                                loading: st.busyId === card.conversationId
                                Accessible.name: label + ", " + card.contactName
                                onClicked: panel.askAssign(card.conversationId)
                            }
                            TarnButton {
                                objectName: "inbox-close-" + card.conversationId
                                size: "small"
                                variant: "ghost"
                                label: panel.t("inbox_close")
                                enabled: st.busyId === ""
                                Accessible.name: label + ", " + card.contactName
                                onClicked: closeDialog.ask(card.conversationId)
                            }
                        }
                    }
                }
            }
        }
    }

    B.Popup {
        id: closeDialog
        property string conversationId: ""
        function ask(id) {
            closeDialog.conversationId = id
            open()
        }
        parent: T.Overlay.overlay
        width: parent ? parent.width : 440
        height: parent ? parent.height : 300
        modal: true
        focus: true
        padding: 0
        dim: false
        closePolicy: B.Popup.CloseOnEscape | B.Popup.CloseOnPressOutside
        background: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        contentItem: TarnDialog {
            objectName: "inbox-close-dialog"
            title: panel.t("inbox_close_title")
            content: Component {
                TarnLabel {
                    width: 320
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    text: panel.t("inbox_close_body")
                }
            }
            actions: [
                TarnButton {
                    objectName: "inbox-close-cancel"
                    variant: "ghost"; size: "small"
                    label: panel.t("live_cancel")
                    onClicked: closeDialog.close()
                },
                TarnButton {
                    objectName: "inbox-close-confirm"
                    variant: "ghost"; size: "small"
                    label: panel.t("inbox_close")
                    onClicked: {
                        closeDialog.close()
                        st.close(closeDialog.conversationId)
                    }
                }
            ]
        }
    }
}
