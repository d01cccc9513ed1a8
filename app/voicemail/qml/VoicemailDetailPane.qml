pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// One voicemail message beside the list (or as a page when narrow): the caller with call back,
// when it came, the number, its length, the transcript once asked for, and the message's actions
// (folder moves and delete close the pane).
Flickable {
    id: pane
    property var hub: null
    property string rowKey: ""
    signal closeRequested()
    property int hubRevision: 0
    readonly property var d: { pane.hubRevision; return hub && rowKey !== "" ? hub.voicemail.detailOf(rowKey) : ({}) }
    objectName: "calls-vm-detail-" + (d.id || "")
    contentHeight: column.height + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Closing the pane (or opening another message) stops this message's playback.
    property string shownKey: ""
    onRowKeyChanged: { if (pane.hub && pane.shownKey !== "" && pane.shownKey !== pane.rowKey) pane.hub.voicemail.stop(pane.shownKey); pane.shownKey = pane.rowKey }
    Component.onCompleted: pane.shownKey = pane.rowKey
    Component.onDestruction: if (pane.hub && pane.shownKey !== "") pane.hub.voicemail.stop(pane.shownKey)
    // The detail map is read again on each change of the hub (a transcript, a move).
    Connections {
        target: pane.hub
        function onChanged() { pane.hubRevision++ }
    }
    Connections {
        target: pane.hub ? pane.hub.voicemail : null
        function onPlaybackChanged() { pane.hubRevision++ }
    }

    Column {
        id: column
        width: Math.min(pane.width - 48, 560)
        x: (pane.width - width) / 2
        y: 24
        spacing: 16

        TarnAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 96
            name: pane.d.title !== pane.d.number ? (pane.d.title || "") : ""
        }
        TarnLabel {
            objectName: "calls-vm-detail-title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textStyle: "title"
            textFormat: Text.PlainText
            text: pane.d.title || ""
            maximumLineCount: 2
        }
        TarnLabel {
            objectName: "calls-vm-detail-when"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: TarnTokens.textSecondary
            text: pane.d.subtitle || ""
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            TarnButton {
                objectName: "calls-vm-detail-call"
                visible: pane.d.canCallBack === true
                label: Texts.t("app.history.call_back")
                onClicked: pane.hub.voicemail.action(pane.rowKey, "call")
            }
            TarnButton {
                objectName: "calls-vm-detail-play"
                variant: "secondary"
                label: pane.d.playing === true ? Texts.t("app.vm.pause") : Texts.t("app.vm.play")
                onClicked: pane.hub.voicemail.toggle(pane.rowKey)
            }
            TarnButton {
                objectName: "vm-detail-jira"
                visible: pane.d.canJira === true
                variant: "secondary"
                label: Texts.t("app.jira_issue.create")
                onClicked: pane.hub.voicemail.createJiraIssue(pane.rowKey)
            }
        }
        TarnSection {
            width: parent.width
            AudioScrubber {
                objectName: "calls-vm-detail-scrub-" + (pane.d.id || "")
                width: parent ? parent.width - 32 : 0
                x: 16
                position: pane.d.position || 0
                duration: pane.d.playDuration || 0
                playing: pane.d.playing === true
                playLabel: Texts.t("app.vm.play")
                pauseLabel: Texts.t("app.vm.pause")
                scrubLabel: Texts.t("app.ux.scrub")
                onTogglePlay: pane.hub.voicemail.toggle(pane.rowKey)
                onSeek: (ms) => pane.hub.voicemail.seek(pane.rowKey, ms)
            }
        }
        TarnLabel {
            objectName: "calls-vm-detail-play-error"
            visible: text !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            color: TarnTokens.dangerText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: pane.d.playError || ""
        }
        TarnSection {
            width: parent.width
            TarnListTile {
                objectName: "calls-vm-detail-number"
                visible: (pane.d.number || "") !== ""
                width: parent ? parent.width : 0
                tappable: pane.d.canCallBack === true
                title: Texts.t("app.nav.number")
                subtitle: pane.d.number || ""
                onTapped: pane.hub.voicemail.action(pane.rowKey, "call")
            }
            TarnListTile {
                objectName: "calls-vm-detail-length"
                width: parent ? parent.width : 0
                title: Texts.t("app.vm.length")
                subtitle: pane.d.duration || ""
            }
            TarnListTile {
                objectName: "calls-vm-detail-transcript-" + (pane.d.id || "")
                width: parent ? parent.width : 0
                tappable: true
                title: Texts.t("app.vm.transcript")
                subtitle: !pane.d.transcriptAsked ? ""
                        : pane.d.transcript !== "" ? pane.d.transcript : Texts.t("app.vm.no_transcript")
                subtitleMaxLines: 12
                onTapped: pane.hub.voicemail.action(pane.rowKey, "transcript")
            }
            // On-device AI under the transcript (another feature brings it; none: no space).
            Loader {
                objectName: "calls-vm-detail-ondevice"
                readonly property string page: ShellServices.featurePage("voicemail-transcript-ondevice")
                readonly property var part: item
                active: page !== "" && (pane.d.transcript || "") !== ""
                width: parent ? parent.width : 0
                height: part ? part.implicitHeight : 0
                source: page
                onLoaded: item.transcript = Qt.binding(() => pane.d.transcript || "")
            }
            // With the transcript: the assistant's screening of the message's call.
            TarnListTile {
                objectName: "screened-link-" + (pane.d.id || "")
                width: parent ? parent.width : 0
                visible: (pane.d.screeningId || "") !== ""
                tappable: true
                chevron: true
                title: Texts.t("app.screening.link_title")
                subtitle: pane.d.screeningDetail || ""
                onTapped: pane.hub.details.openScreening(pane.rowKey)
            }
        }
        TarnSection {
            width: parent.width
            visible: (pane.d.number || "") !== ""
            TarnListTile {
                objectName: "vm-detail-block"
                width: parent ? parent.width : 0
                tappable: true
                title: Texts.t("app.blocklist.block_number")
                onTapped: pane.hub.voicemail.action(pane.rowKey, "block")
            }
        }
        Flow {
            objectName: "calls-vm-detail-menu-" + (pane.d.id || "")
            width: parent.width
            spacing: 8
            Repeater {
                model: (pane.d.choices || []).filter(c => c.value !== "call" && c.value !== "transcript")
                TarnButton {
                    required property var modelData
                    objectName: modelData.key !== "" ? modelData.key : "calls-vm-" + modelData.value + "-" + pane.d.id
                    variant: "secondary"
                    destructive: modelData.destructive === true
                    size: "small"
                    label: modelData.label
                    onClicked: if (pane.hub.voicemail.action(pane.rowKey, modelData.value)) pane.closeRequested()
                }
            }
        }
    }
}
