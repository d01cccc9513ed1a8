pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Contactcentre
import Tarn.Design

// The campaigns panel: dialer and message campaigns with their status and progress; start,
// pause, resume and stop for the kinds the supervisor may control (a stop asks first).
Item {
    id: panel
    objectName: "supervisor-view-campaigns"

    CampaignsPanelState {
        id: st
        objectName: "supervisor-campaigns-state"
    }
    Component.onCompleted: st.start()

    TarnErrorPanel {
        visible: st.provisionedOnly || (!st.hasData && st.failed)
        anchors.fill: parent
        message: Texts.t(st.provisionedOnly ? "app.supervisor_area.live_sign_in" : "app.supervisor_area.camp_load_failed")
        canRetry: !st.provisionedOnly
        retryLabel: Texts.t("app.panels.retry")
        onRetry: st.retry()
    }
    TarnSkeletonList {
        visible: !st.provisionedOnly && !st.hasData && !st.failed
        width: parent.width
        rowCount: 5
        semanticsLabel: Texts.t("app.polish.loading")
    }

    Flickable {
        id: flick
        objectName: "campaigns-list"
        visible: !st.provisionedOnly && st.hasData
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        Column {
            id: column
            x: 16; y: 8; width: flick.width - 32
            spacing: 8
            TarnLabel {
                readonly property bool controls: st.canControlVoice || st.canControlMessage
                objectName: controls ? "campaigns-control" : "campaigns-view-only"
                width: parent.width
                text: Texts.t(controls ? "app.supervisor_area.camp_lead" : "app.supervisor_area.camp_lead_view")
                color: TarnTokens.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 4
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            TarnNotice {
                objectName: st.messageIsError ? "campaign-error" : "campaign-notice"
                visible: st.message !== ""
                width: parent.width
                tone: st.messageIsError ? "danger" : "success"
                message: st.message
            }
            Repeater {
                model: st.rows
                delegate: TarnCard {
                    id: card
                    required property string kind
                    required property string campaignId
                    required property string campaignName
                    required property string statusLine
                    required property string progressText
                    required property string failedText
                    required property real fraction
                    required property var commands
                    readonly property bool controls: card.kind === "voice" ? st.canControlVoice : st.canControlMessage
                    objectName: "campaign-" + card.campaignId
                    width: column.width
                    Accessible.role: Accessible.Grouping
                    Accessible.name: card.campaignName + ", " + card.statusLine + ", " + card.progressText
                    Column {
                        width: parent.width
                        spacing: 8
                        TarnListTile {
                            width: parent.width
                            title: card.campaignName
                            subtitle: card.statusLine
                            subtitleKey: "campaign-status-" + card.campaignId
                            leading: Component {
                                TarnIconTile {
                                    icon: card.kind === "voice" ? TarnIcons.phoneOutgoing : TarnIcons.message
                                }
                            }
                            Accessible.name: card.campaignName + ", " + card.statusLine
                        }
                        LevelBar {
                            objectName: "campaign-bar-" + card.campaignId
                            width: parent.width
                            value: card.fraction
                            Accessible.name: card.progressText
                        }
                        TarnLabel {
                            objectName: "campaign-progress-" + card.campaignId
                            text: card.progressText
                            color: TarnTokens.textSecondary
                        }
                        TarnLabel {
                            objectName: "campaign-failures-" + card.campaignId
                            visible: card.failedText !== ""
                            text: card.failedText
                            color: TarnTokens.danger
                        }
                        Flow {
                            visible: card.controls && card.commands.length > 0
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: card.controls ? card.commands : []
                                delegate: TarnButton {
                                    id: command
                                    required property string modelData
                                    objectName: "campaign-" + command.modelData + "-" + card.campaignId
                                    size: "small"
                                    variant: command.modelData === "stop" ? "secondary" : "primary"
                                    label: Texts.t("app.supervisor_area.camp_" + command.modelData)
                                    enabled: st.busyCampaign === ""
                                    loading: st.busyCampaign === card.campaignId
                                    onClicked: command.modelData === "stop"
                                        ? stopDialog.ask(card.kind, card.campaignId, card.campaignName)
                                        : st.runAction(card.kind, card.campaignId, command.modelData)
                                }
                            }
                        }
                    }
                }
            }
            TarnEmptyState {
                objectName: "campaigns-empty"
                visible: st.rowCount === 0
                width: parent.width
                icon: TarnIcons.megaphone
                title: Texts.t("app.supervisor_area.camp_empty")
            }
        }
    }

    // A stopped campaign cannot be started again: it asks first.
    B.Popup {
        id: stopDialog
        property string kind: ""
        property string campaignId: ""
        property string name: ""
        function ask(kind, id, name) {
            stopDialog.kind = kind
            stopDialog.campaignId = id
            stopDialog.name = name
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
            objectName: "campaign-stop-dialog"
            title: Texts.t("app.supervisor_area.camp_stop_title", { "name": stopDialog.name })
            content: Component {
                TarnLabel {
                    width: 320
                    wrapMode: Text.Wrap
                    text: Texts.t("app.supervisor_area.camp_stop_body")
                }
            }
            actions: [
                TarnButton {
                    objectName: "campaign-stop-cancel"
                    variant: "ghost"; size: "small"
                    label: Texts.t("app.supervisor_area.live_cancel")
                    onClicked: stopDialog.close()
                },
                TarnButton {
                    objectName: "campaign-stop-confirm"
                    variant: "ghost"; size: "small"
                    label: Texts.t("app.supervisor_area.camp_stop")
                    onClicked: {
                        stopDialog.close()
                        st.runAction(stopDialog.kind, stopDialog.campaignId, "stop")
                    }
                }
            ]
        }
    }
}
