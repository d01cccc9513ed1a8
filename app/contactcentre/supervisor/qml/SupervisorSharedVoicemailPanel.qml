pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contactcentre
import Tarn.Design

// The shared voicemail panel: every shared mailbox with its newest messages, handled or waiting;
// claim or release where the user has a role in the box.
Item {
    id: panel
    objectName: "supervisor-view-voicemail"

    SharedVoicemailPanelState {
        id: st
        objectName: "supervisor-voicemail-state"
    }
    Component.onCompleted: st.start()

    TarnErrorPanel {
        visible: st.provisionedOnly || (!st.hasData && st.failed)
        anchors.fill: parent
        message: Texts.t(st.provisionedOnly ? "app.supervisor_area.live_sign_in" : "app.supervisor_area.vm_load_failed")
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
        objectName: "shared-voicemail-list"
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
                text: Texts.t("app.supervisor_area.vm_lead")
                color: TarnTokens.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 4
            }
            TarnNotice {
                objectName: st.messageIsError ? "vm-error" : "vm-notice"
                visible: st.message !== ""
                width: parent.width
                tone: st.messageIsError ? "danger" : "success"
                message: st.message
            }
            TarnEmptyState {
                objectName: "vm-empty"
                visible: st.boxCount === 0
                width: parent.width
                icon: TarnIcons.voicemail
                title: Texts.t("app.supervisor_area.vm_empty")
            }
            Repeater {
                model: st.rows
                delegate: Item {
                    id: row
                    required property string kind
                    required property string boxId
                    required property string itemId
                    required property var model
                    required property int count
                    required property bool handled
                    required property bool canAct
                    width: column.width
                    implicitHeight: row.kind === "box" ? heading.implicitHeight : tile.implicitHeight
                    height: implicitHeight
                    TarnSectionHeading {
                        id: heading
                        objectName: row.kind === "box" ? "vm-count-" + row.boxId : ""
                        visible: row.kind === "box"
                        width: parent.width
                        text: row.model.title
                        trailingText: Texts.t("app.supervisor_area.vm_counts", { "count": row.count })
                        Accessible.role: Accessible.Heading
                        Accessible.name: text + ", " + trailingText
                    }
                    TarnListTile {
                        id: tile
                        objectName: row.kind === "message" ? "vm-message-" + row.itemId : ""
                        visible: row.kind !== "box"
                        width: parent.width
                        title: row.model.title
                        subtitle: row.kind === "message"
                            ? Texts.t(row.handled ? "app.supervisor_area.vm_handled" : "app.supervisor_area.vm_waiting") : ""
                        subtitleKey: "vm-state-" + row.itemId
                        leading: Component {
                            TarnIcon {
                                code: TarnIcons.voicemail
                                color: row.kind === "message" && !row.handled ? TarnTokens.warning : TarnTokens.textSecondary
                            }
                        }
                        trailing: Component {
                            TarnButton {
                                objectName: (row.handled ? "vm-release-" : "vm-claim-") + row.itemId
                                visible: row.kind === "message" && row.canAct
                                size: "small"
                                variant: "secondary"
                                label: Texts.t(row.handled ? "app.supervisor_area.vm_release" : "app.supervisor_area.vm_claim")
                                enabled: st.busyId === ""
                                loading: st.busyId === row.itemId
                                Accessible.name: label + ", " + row.model.title
                                onClicked: st.act(row.itemId)
                            }
                        }
                        Accessible.name: row.model.title + (subtitle !== "" ? ", " + subtitle : "")
                    }
                }
            }
        }
    }
}
