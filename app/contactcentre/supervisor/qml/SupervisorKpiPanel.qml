pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Contactcentre
import Tarn.Design

// The key-figures panel: today's figures from local midnight, then a line per queue.
Item {
    id: panel
    objectName: "supervisor-view-kpis"

    KpiPanelState {
        id: st
        objectName: "supervisor-kpis-state"
    }
    Component.onCompleted: st.start()

    TarnErrorPanel {
        visible: st.provisionedOnly || (!st.hasData && st.failed)
        anchors.fill: parent
        message: Texts.t(st.provisionedOnly ? "app.supervisor_area.live_sign_in" : "app.supervisor_area.kpi_load_failed")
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
        objectName: "kpi-list"
        visible: !st.provisionedOnly && st.hasData
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        Column {
            id: column
            x: 16; y: 8; width: flick.width - 32
            spacing: 12
            TarnLabel {
                width: parent.width
                text: Texts.t("app.supervisor_area.kpi_lead")
                color: TarnTokens.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 4
            }
            TarnStatGrid {
                width: parent.width
                TarnStatTile { objectName: "kpi-offered"; label: Texts.t("app.supervisor_area.kpi_offered"); value: st.figures.offered || "" }
                TarnStatTile { objectName: "kpi-answered"; label: Texts.t("app.supervisor_area.kpi_answered"); value: st.figures.answered || "" }
                TarnStatTile {
                    objectName: "kpi-abandoned"
                    label: Texts.t("app.supervisor_area.kpi_abandoned")
                    value: st.figures.abandoned || ""
                    tone: st.figures.abandonedTone || ""
                }
                TarnStatTile { objectName: "kpi-answer-rate"; label: Texts.t("app.supervisor_area.kpi_answer_rate"); value: st.figures.answerRate || "" }
                TarnStatTile { objectName: "kpi-wait"; label: Texts.t("app.supervisor_area.kpi_wait"); value: st.figures.wait || "" }
                TarnStatTile { objectName: "kpi-talk"; label: Texts.t("app.supervisor_area.kpi_talk"); value: st.figures.talk || "" }
                TarnStatTile { objectName: "kpi-sla"; label: Texts.t("app.supervisor_area.kpi_sla"); value: st.figures.sla || "" }
            }
            TarnSectionHeading {
                width: parent.width
                text: Texts.t("app.supervisor_area.tab_queues")
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            TarnCard {
                width: parent.width
                padding: 4
                Column {
                    width: parent.width
                    Repeater {
                        model: st.queues
                        delegate: TarnListTile {
                            id: row
                            required property string queueId
                            required property string line
                            objectName: "kpi-queue-" + row.queueId
                            width: parent.width
                            title: row.line
                            leading: Component {
                                TarnIconTile { icon: TarnIcons.people }
                            }
                            Accessible.name: row.line
                        }
                    }
                }
            }
        }
    }
}
