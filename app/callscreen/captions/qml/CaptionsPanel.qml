pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Callscreen
import Tarn.Design
import Tarn.Registry

// The live captions of one call: the phase chip, source, language, text size, menu and stop or
// close; the notices; the problem with its retry; the lines, newest first, in speaker groups.
// It takes no space while captions are not present. The language picker is shown by the host
// over the whole screen (panelState.language.sheetOpen).
Item {
    id: panel
    property string callId: ""
    readonly property alias panelState: st
    readonly property bool present: st.present
    objectName: "call-captions-panel"
    implicitHeight: present ? frame.implicitHeight : 0
    visible: present
    Accessible.role: Accessible.Grouping
    Accessible.name: st.text("app.captions.title")

    CaptionsPanelState { id: st; callId: panel.callId }

    Rectangle {
        id: frame
        anchors.fill: parent
        implicitHeight: column.implicitHeight + 16
        radius: 20
        color: TarnTokens.alpha(TarnTokens.surfaceElevated, TarnTheme.dark ? 0.72 : 0.82)
        border.color: TarnTokens.alpha(TarnTokens.border, 0.6)
        clip: true
        Column {
            id: column
            x: 12; y: 8
            width: parent.width - 24
            spacing: 6
            Item {
                id: header
                width: parent.width
                height: Math.max(leading.implicitHeight, trailing.implicitHeight)
                Row {
                    id: leading
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Row {
                        objectName: "call-captions-state-" + st.phase
                        spacing: 4
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: st.phaseText
                        readonly property color ink: st.phase === "listening" ? TarnTokens.accent
                                                   : (st.phase === "reconnecting" || st.phase === "unavailable" || st.phase === "off")
                                                     ? TarnTokens.warning : TarnTokens.textSecondary
                        TarnIcon { code: 0xE3A4; size: 16; color: parent.ink; anchors.verticalCenter: parent.verticalCenter }
                        TarnLabel { text: st.phaseText; textStyle: "labelSmall"; color: parent.ink; anchors.verticalCenter: parent.verticalCenter }
                    }
                    TarnIcon {
                        objectName: st.sourceMark === "device" ? "call-captions-on-device" : "call-captions-on-server"
                        visible: st.sourceMark !== ""
                        code: st.sourceMark === "device" ? 0xE0F3 : 0xE0A6
                        size: 16
                        color: TarnTokens.textSecondary
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.name: st.sourceTip
                    }
                }
                Row {
                    id: trailing
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 0
                    TarnButton {
                        objectName: "call-captions-language"
                        anchors.verticalCenter: parent.verticalCenter
                        variant: "ghost"; size: "small"
                        label: st.language.shortName
                        Accessible.name: st.text("app.captions.language") + ": " + st.language.tip
                        onClicked: st.language.openSheet()
                    }
                    TarnIconButton {
                        objectName: "call-captions-text-size"
                        compact: true; iconSize: 20
                        glyph: "A"
                        tooltip: st.textSizeLabel
                        onClicked: st.nextTextSize()
                    }
                    TarnIconButton {
                        objectName: "call-captions-menu"
                        compact: true; iconSize: 20
                        icon: TarnIcons.more
                        tooltip: st.text("app.captions.more")
                        onClicked: menu.visible = !menu.visible
                    }
                    TarnIconButton {
                        objectName: st.on ? "call-captions-stop" : "call-captions-close"
                        compact: true; iconSize: 20
                        icon: 0xE1B2
                        tooltip: st.text(st.on ? "app.captions.stop" : "app.captions.close")
                        onClicked: st.on ? st.stop() : st.close()
                    }
                }
            }
            // The menu: copy, and save to the call's note where the server keeps transcripts.
            Column {
                id: menu
                visible: false
                width: parent.width
                CallSheetRow {
                    rowKey: "call-captions-copy"
                    objectName: "call-captions-copy"
                    label: st.text("app.captions.copy")
                    usable: st.hasLines
                    onChosen: { menu.visible = false; st.transcript.copy() }
                }
                CallSheetRow {
                    rowKey: "call-captions-save"
                    objectName: "call-captions-save"
                    visible: st.transcript.saveOffered
                    label: st.text("app.captions.save_notes")
                    usable: st.hasLines
                    onChosen: { menu.visible = false; st.transcript.saveToNote() }
                }
            }
            Repeater {
                model: st.notices
                TarnLabel {
                    required property string modelData
                    width: column.width
                    text: modelData
                    textStyle: "caption"
                    color: TarnTokens.textSecondary
                    maximumLineCount: 4
                }
            }
            TarnLabel {
                objectName: "call-captions-message"
                visible: st.transcript.message !== ""
                width: column.width
                text: st.transcript.message
                textStyle: "caption"
                color: TarnTokens.accent
            }
            TarnLabel {
                objectName: "call-captions-problem"
                visible: st.problemText !== ""
                width: column.width
                text: st.problemText
                color: TarnTokens.warning
                maximumLineCount: 4
            }
            TarnButton {
                objectName: "call-captions-retry"
                visible: st.showRetry
                variant: "secondary"; size: "small"
                label: st.text("app.captions.retry")
                onClicked: st.retry()
            }
            // On-device AI above the lines (another feature brings it; none: no space): the panel is
            // at most a third of the screen and clips at its foot, where the oldest lines are.
            Loader {
                id: assistant
                objectName: "call-captions-assistant"
                // Asked only with lines to show: a pane shown without the app's shell has none.
                readonly property string page: st.showLines ? ShellServices.featurePage("call-captions-assistant") : ""
                readonly property var part: item
                active: page !== "" && st.showLines
                width: column.width
                height: part ? part.implicitHeight : 0
                source: page
                onLoaded: item.callId = Qt.binding(() => panel.callId)
            }
            TarnLabel {
                objectName: "call-captions-placeholder"
                visible: st.showLines && !st.hasLines
                width: column.width
                text: st.placeholder
                color: TarnTokens.textSecondary
            }
            ListView {
                id: lines
                objectName: "call-captions-lines"
                visible: st.showLines && st.hasLines
                width: column.width
                height: Math.min(contentHeight, 220)
                clip: true
                model: st.lines
                spacing: 2
                delegate: Column {
                    id: line
                    required property int index
                    required property string rowKey
                    required property string speakerLabel
                    required property bool you
                    required property string lineText
                    required property string spoken
                    required property real size
                    required property int weight
                    required property bool secondary
                    required property real lineOpacity
                    required property bool live
                    width: lines.width
                    objectName: rowKey
                    topPadding: speakerLabel !== "" && index > 0 ? 12 : 0
                    TarnLabel {
                        visible: line.speakerLabel !== ""
                        text: line.speakerLabel
                        textStyle: "labelSmall"
                        color: line.you ? TarnTokens.accent : TarnTokens.success
                    }
                    TarnLabel {
                        width: parent.width
                        text: line.lineText
                        fontSize: line.size
                        weightOverride: line.weight
                        lineHeightFactor: 1.3
                        maximumLineCount: 20
                        color: line.secondary ? TarnTokens.textSecondary : TarnTokens.textPrimary
                        opacity: line.lineOpacity
                        Behavior on opacity { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 180 } }
                        Accessible.name: line.spoken
                        Accessible.role: line.live ? Accessible.AlertMessage : Accessible.StaticText
                    }
                }
            }
        }
    }
}
