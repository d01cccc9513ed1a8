pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Contactcentre
import Tarn.Design

// The callbacks panel: the open callbacks grouped by queue; approve a failed one (the server
// tries again) or reject any other after a confirmation (the server cancels it).
Item {
    id: panel
    objectName: "supervisor-view-callbacks"

    CallbacksPanelState {
        id: st
        objectName: "supervisor-callbacks-state"
    }
    Component.onCompleted: st.start()

    TarnErrorPanel {
        visible: st.provisionedOnly || (!st.hasData && st.failed)
        anchors.fill: parent
        message: Texts.t(st.provisionedOnly ? "app.supervisor_area.live_sign_in" : "app.supervisor_area.cb_load_failed")
        canRetry: !st.provisionedOnly
        retryLabel: Texts.t("app.panels.retry")
        onRetry: st.retry()
    }
    TarnSkeletonList {
        visible: !st.provisionedOnly && !st.hasData && !st.failed
        width: parent.width
        rowCount: 6
        semanticsLabel: Texts.t("app.polish.loading")
    }

    Flickable {
        id: flick
        objectName: "callbacks-list"
        visible: !st.provisionedOnly && st.hasData
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        Column {
            id: column
            x: 16; y: 8; width: flick.width - 32
            spacing: 8
            TarnLabel {
                width: parent.width
                text: Texts.t("app.supervisor_area.cb_lead")
                color: TarnTokens.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 4
            }
            TarnNotice {
                objectName: st.messageIsError ? "cb-error" : "cb-notice"
                visible: st.message !== ""
                width: parent.width
                tone: st.messageIsError ? "danger" : "success"
                message: st.message
            }
            TarnEmptyState {
                objectName: "cb-empty"
                visible: st.groupCount === 0
                width: parent.width
                icon: TarnIcons.phoneOutgoing
                title: Texts.t("app.supervisor_area.cb_empty")
            }
            Repeater {
                model: st.rows
                delegate: Item {
                    id: row
                    required property string kind
                    required property string queueId
                    required property string itemId
                    required property string title
                    required property string subtitle
                    required property int count
                    required property bool failedState
                    width: column.width
                    implicitHeight: body.implicitHeight
                    height: implicitHeight
                    Column {
                        id: body
                        width: parent.width
                        spacing: 4
                        TarnSectionHeading {
                            objectName: row.kind === "group" ? "cb-queue-" + row.queueId : ""
                            visible: row.kind === "group"
                            width: parent.width
                            text: row.title
                            trailingText: String(row.count)
                            Accessible.role: Accessible.Heading
                            Accessible.name: row.title + ", " + row.count
                        }
                        Column {
                            objectName: row.kind === "callback" ? "cb-" + row.itemId : ""
                            visible: row.kind === "callback"
                            width: parent.width
                            spacing: 4
                            TarnListTile {
                                width: parent.width
                                title: row.title
                                subtitle: row.subtitle
                                subtitleKey: "cb-state-" + row.itemId
                                leading: Component {
                                    TarnIcon {
                                        code: row.failedState ? TarnIcons.phoneMissed : TarnIcons.phoneOutgoing
                                        color: row.failedState ? TarnTokens.danger : TarnTokens.textSecondary
                                    }
                                }
                                Accessible.name: row.title + ", " + row.subtitle
                            }
                            TarnButton {
                                objectName: (row.failedState ? "cb-approve-" : "cb-reject-") + row.itemId
                                x: 52
                                size: "small"
                                variant: row.failedState ? "primary" : "secondary"
                                label: Texts.t(row.failedState ? "app.supervisor_area.cb_approve"
                                                               : "app.supervisor_area.cb_reject")
                                enabled: st.busyCallback === ""
                                loading: st.busyCallback === row.itemId
                                onClicked: row.failedState ? st.act(row.queueId, row.itemId)
                                                           : rejectDialog.ask(row.queueId, row.itemId, row.title)
                            }
                        }
                    }
                }
            }
        }
    }

    // Cancelling a customer's callback cannot be undone: it asks first.
    B.Popup {
        id: rejectDialog
        property string queueId: ""
        property string callbackId: ""
        property string number: ""
        function ask(queue, id, number) {
            rejectDialog.queueId = queue
            rejectDialog.callbackId = id
            rejectDialog.number = number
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
            objectName: "cb-reject-dialog"
            title: Texts.t("app.supervisor_area.cb_reject_title")
            content: Component {
                TarnLabel {
                    width: 320
                    wrapMode: Text.Wrap
                    text: Texts.t("app.supervisor_area.cb_reject_body", { "number": rejectDialog.number })
                }
            }
            actions: [
                TarnButton {
                    objectName: "cb-reject-cancel"
                    variant: "ghost"; size: "small"
                    label: Texts.t("app.supervisor_area.live_cancel")
                    onClicked: rejectDialog.close()
                },
                TarnButton {
                    objectName: "cb-reject-confirm"
                    variant: "ghost"; size: "small"
                    label: Texts.t("app.supervisor_area.cb_reject")
                    onClicked: {
                        rejectDialog.close()
                        st.act(rejectDialog.queueId, rejectDialog.callbackId)
                    }
                }
            ]
        }
    }
}
