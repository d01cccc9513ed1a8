pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Tarn.Contactcentre
import Tarn.Design

// The recordings panel: the 30 newest recordings (play, "Save as"), and a search through the
// transcripts whose hits play their recording.
Item {
    id: panel
    objectName: "supervisor-view-recordings"

    RecordingsPanelState {
        id: st
        objectName: "supervisor-recordings-state"
        onExportReady: (file) => saveAs.ask(file)
    }
    Component.onCompleted: st.start()

    // "Save as": the desktop's file chooser; cancel keeps nothing.
    FileDialog {
        id: saveAs
        objectName: "rec-save-as"
        fileMode: FileDialog.SaveFile
        function ask(file) {
            selectedFile = file
            open()
        }
        onAccepted: st.saveExport(selectedFile)
        onRejected: st.saveExport("")
    }

    TarnErrorPanel {
        visible: st.provisionedOnly || (!st.hasData && st.failed)
        anchors.fill: parent
        message: Texts.t(st.provisionedOnly ? "app.supervisor_area.live_sign_in" : "app.supervisor_area.rec_load_failed")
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
        objectName: "team-recordings-list"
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
                text: Texts.t("app.supervisor_area.rec_lead")
                color: TarnTokens.textSecondary
                wrapMode: Text.Wrap
                maximumLineCount: 4
            }
            Row {
                width: parent.width
                spacing: 8
                TarnTextField {
                    id: query
                    width: parent.width - go.width - 8
                    label: Texts.t("app.supervisor_area.rec_search")
                    inputKey: "rec-search"
                    onEdited: (t) => query.text = t
                    onSubmitted: (t) => st.search(t)
                }
                TarnButton {
                    id: go
                    objectName: "rec-search-go"
                    anchors.bottom: parent.bottom
                    size: "small"
                    variant: "primary"
                    label: Texts.t("app.supervisor_area.rec_search_go")
                    onClicked: st.search(query.text)
                }
            }
            TarnNotice {
                objectName: st.messageIsError ? "rec-error" : "rec-notice"
                visible: st.message !== ""
                width: parent.width
                tone: st.messageIsError ? "danger" : "success"
                message: st.message
            }
            TarnEmptyState {
                objectName: st.showingHits ? "rec-no-hits" : "rec-empty"
                visible: st.rowCount === 0
                width: parent.width
                icon: TarnIcons.mic
                title: Texts.t(st.showingHits ? "app.supervisor_area.rec_no_hits" : "app.supervisor_area.rec_empty")
            }
            Repeater {
                model: st.rows
                delegate: TarnCard {
                    id: row
                    required property string rowKey
                    required property string kind
                    required property string itemId
                    required property string recordingId
                    required property string title
                    required property string subtitle
                    required property string summary
                    required property bool legalHold
                    required property bool playable
                    objectName: row.rowKey
                    width: column.width
                    Column {
                        width: parent.width
                        spacing: 6
                        TarnListTile {
                            visible: row.kind === "recording"
                            width: parent.width
                            title: row.title
                            subtitle: row.subtitle
                            leading: Component {
                                TarnIcon { code: TarnIcons.mic; color: TarnTokens.textSecondary }
                            }
                            trailing: Component {
                                TarnStatusPill {
                                    objectName: "rec-hold-" + row.itemId
                                    visible: row.legalHold
                                    tone: "neutral"
                                    text: Texts.t("app.supervisor_area.rec_hold")
                                }
                            }
                            Accessible.name: row.title + ", " + row.subtitle
                                + (row.legalHold ? ", " + Texts.t("app.supervisor_area.rec_hold") : "")
                        }
                        TarnLabel {
                            visible: row.kind === "hit"
                            width: parent.width
                            text: row.title
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: row.title + (row.summary !== "" ? ", " + row.summary : "")
                        }
                        TarnLabel {
                            visible: row.kind === "hit" && row.summary !== ""
                            width: parent.width
                            text: row.summary
                            textStyle: "caption"
                            color: TarnTokens.textSecondary
                            wrapMode: Text.Wrap
                        }
                        Row {
                            spacing: 8
                            TarnButton {
                                objectName: (row.kind === "hit" ? "hit-play-" : "rec-play-") + row.itemId
                                visible: row.kind === "recording" || row.recordingId !== ""
                                size: "small"
                                variant: "secondary"
                                label: Texts.t("app.supervisor_area.rec_play")
                                enabled: st.busyId === "" && (row.kind === "hit" || row.playable)
                                loading: st.busyPlaying && st.busyId === row.recordingId
                                Accessible.name: label + ", " + row.title
                                onClicked: st.play(row.recordingId)
                            }
                            TarnButton {
                                objectName: "rec-export-" + row.itemId
                                visible: row.kind === "recording"
                                size: "small"
                                variant: "secondary"
                                label: Texts.t("app.export.save")
                                enabled: st.busyId === "" && row.playable
                                Accessible.name: label + ", " + row.title
                                onClicked: st.exportRecording(row.recordingId)
                            }
                        }
                    }
                }
            }
        }
    }
}
