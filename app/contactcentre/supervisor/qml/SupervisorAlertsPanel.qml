pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contactcentre
import Tarn.Design

// The alerts panel: the server's contact-centre alerts with the count of the last 24 hours.
Item {
    id: panel
    objectName: "supervisor-view-alerts"

    AlertsPanelState {
        id: st
        objectName: "supervisor-alerts-state"
    }
    Component.onCompleted: st.start()

    TarnErrorPanel {
        visible: st.provisionedOnly || (!st.hasData && st.failed)
        anchors.fill: parent
        message: Texts.t(st.provisionedOnly ? "app.supervisor_area.live_sign_in" : "app.supervisor_area.alerts_load_failed")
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
        objectName: "alerts-list"
        visible: !st.provisionedOnly && st.hasData
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        Column {
            id: column
            x: 16; y: 8; width: flick.width - 32
            spacing: 8
            TarnNotice {
                objectName: "alerts-offline"
                visible: st.offline
                width: parent.width
                tone: "warning"
                message: Texts.t("app.supervisor_area.alerts_offline", { "time": st.offlineSince })
            }
            TarnSectionHeading {
                objectName: "alerts-24h"
                width: parent.width
                text: Texts.t("app.supervisor_area.alerts_24h", { "count": st.last24h })
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            TarnCard {
                visible: st.rowCount > 0
                width: parent.width
                Column {
                    width: parent.width
                    spacing: 4
                    Repeater {
                        model: st.rows
                        delegate: TarnListTile {
                            id: row
                            required property string alertId
                            required property string alertTitle
                            required property string timeText
                            objectName: "alert-" + row.alertId
                            width: parent ? parent.width : 0
                            title: row.alertTitle
                            subtitle: row.timeText
                            leading: Component {
                                TarnIconTile {
                                    icon: TarnIcons.bell
                                    tone: "busy"
                                }
                            }
                            Accessible.name: row.alertTitle + ", " + row.timeText
                        }
                    }
                }
            }
            TarnEmptyState {
                objectName: "alerts-empty"
                visible: st.rowCount === 0
                width: parent.width
                icon: TarnIcons.bell
                title: Texts.t("app.supervisor_area.alerts_empty")
            }
        }
    }
}
