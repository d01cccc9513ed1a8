pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import QtQuick.Templates as T
import Tarn.Contactcentre
import Tarn.Design

// The live calls panel: every live call with its title and age; hang-up after a confirmation and
// a transfer picker (who, to which number; confirm only with a number) for every call but an
// emergency one, which shows its mark instead.
Item {
    id: panel
    objectName: "supervisor-view-live"

    LiveCallsPanelState {
        id: st
        objectName: "supervisor-live-state"
    }
    Component.onCompleted: st.start()

    TarnErrorPanel {
        visible: st.provisionedOnly || (!st.hasData && st.failed)
        anchors.fill: parent
        message: Texts.t(st.provisionedOnly ? "app.supervisor_area.live_sign_in" : "app.supervisor_area.live_load_failed")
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
        objectName: "live-calls-list"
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
                text: Texts.t("app.supervisor_area.live_lead")
                color: TarnTokens.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 4
            }
            TarnNotice {
                objectName: st.messageIsError ? "live-error" : "live-notice"
                visible: st.message !== ""
                width: parent.width
                tone: st.messageIsError ? "danger" : "success"
                message: st.message
            }
            TarnEmptyState {
                objectName: "live-empty"
                visible: st.callCount === 0
                width: parent.width
                icon: TarnIcons.phone
                title: Texts.t("app.supervisor_area.live_empty")
            }
            Repeater {
                model: st.calls
                delegate: TarnCard {
                    id: card
                    required property string callId
                    required property string title
                    required property string age
                    required property bool emergency
                    required property bool canTransfer
                    required property var participants
                    objectName: "live-call-" + card.callId
                    width: column.width
                    Accessible.role: Accessible.Grouping
                    Accessible.name: card.title + ", " + Texts.t("app.supervisor_area.live_age", { "time": card.age })
                        + (card.emergency ? ", " + Texts.t("app.supervisor_area.live_emergency") : "")
                    Column {
                        width: parent.width
                        spacing: 8
                        TarnListTile {
                            width: parent.width
                            title: card.title
                            subtitle: Texts.t("app.supervisor_area.live_age", { "time": card.age })
                            subtitleKey: "live-age-" + card.callId
                            leading: Component { TarnIcon { code: TarnIcons.phoneCall; color: TarnTokens.success } }
                            trailing: Component {
                                TarnStatusPill {
                                    objectName: "live-emergency-" + card.callId
                                    visible: card.emergency
                                    text: Texts.t("app.supervisor_area.live_emergency")
                                    tone: "busy"
                                }
                            }
                        }
                        Flow {
                            visible: !card.emergency
                            width: parent.width
                            spacing: 8
                            TarnButton {
                                objectName: "live-hangup-" + card.callId
                                variant: "danger"; size: "small"
                                icon: TarnIcons.phoneOff
                                label: Texts.t("app.supervisor_area.live_hangup")
                                enabled: st.busyCall === ""
                                onClicked: hangupDialog.ask(card.callId)
                            }
                            TarnButton {
                                objectName: "live-transfer-" + card.callId
                                variant: "secondary"; size: "small"
                                icon: TarnIcons.phoneOutgoing
                                label: Texts.t("app.supervisor_area.live_transfer")
                                enabled: st.busyCall === "" && card.canTransfer
                                loading: st.busyCall === card.callId
                                onClicked: picker.ask(card.callId, card.participants)
                            }
                        }
                    }
                }
            }
        }
    }

    B.Popup {
        id: hangupDialog
        property string callId: ""
        function ask(id) {
            hangupDialog.callId = id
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
            objectName: "live-hangup-dialog"
            title: Texts.t("app.supervisor_area.live_hangup_title")
            content: Component {
                TarnLabel {
                    width: 320
                    wrapMode: Text.Wrap
                    text: Texts.t("app.supervisor_area.live_hangup_body")
                }
            }
            actions: [
                TarnButton {
                    objectName: "live-hangup-cancel"
                    variant: "ghost"; size: "small"
                    label: Texts.t("app.supervisor_area.live_cancel")
                    onClicked: hangupDialog.close()
                },
                TarnButton {
                    objectName: "live-hangup-confirm"
                    variant: "ghost"; size: "small"
                    label: Texts.t("app.supervisor_area.live_hangup")
                    onClicked: {
                        hangupDialog.close()
                        st.hangUp(hangupDialog.callId)
                    }
                }
            ]
        }
    }

    B.Popup {
        id: picker
        property string callId: ""
        property var participants: []
        property string chosen: ""
        property string destination: ""
        function ask(id, people) {
            picker.callId = id
            picker.participants = people
            picker.chosen = people.length > 0 ? people[0].participantId : ""
            picker.destination = ""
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
            objectName: "live-transfer-dialog"
            title: Texts.t("app.supervisor_area.live_transfer_title")
            content: Component {
                Column {
                    width: 320
                    spacing: 8
                    TarnLabel { text: Texts.t("app.supervisor_area.live_transfer_who") }
                    Flow {
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: picker.participants
                            delegate: TarnChip {
                                id: chip
                                required property var modelData
                                objectName: "live-who-" + chip.modelData.participantId
                                label: chip.modelData.label
                                selected: picker.chosen === chip.modelData.participantId
                                onTapped: picker.chosen = chip.modelData.participantId
                            }
                        }
                    }
                    TarnTextField {
                        width: parent.width
                        inputKey: "live-transfer-to"
                        label: Texts.t("app.supervisor_area.live_transfer_to")
                        text: picker.destination
                        onEdited: (text) => picker.destination = text
                    }
                }
            }
            actions: [
                TarnButton {
                    objectName: "live-transfer-cancel"
                    variant: "ghost"; size: "small"
                    label: Texts.t("app.supervisor_area.live_cancel")
                    onClicked: picker.close()
                },
                TarnButton {
                    objectName: "live-transfer-confirm"
                    variant: "ghost"; size: "small"
                    label: Texts.t("app.supervisor_area.live_transfer")
                    enabled: picker.destination.trim() !== ""
                    onClicked: {
                        picker.close()
                        st.transfer(picker.callId, picker.chosen, picker.destination.trim())
                    }
                }
            ]
        }
    }
}
