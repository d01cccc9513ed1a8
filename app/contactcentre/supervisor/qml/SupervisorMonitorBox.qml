pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// Who hears the supervisor on a monitored call: the agent and caller bars (lit when that party
// hears), the level while connected, and the summary. One accessibility node for the whole box.
Column {
    id: box
    objectName: "supervisor-hears"
    property string mode: "listen"
    property bool connected: false
    property int level: -1
    readonly property bool agentHears: box.connected && box.mode !== "listen"
    readonly property bool callerHears: box.connected && box.mode !== "listen" && box.mode !== "whisper"
    readonly property string summaryKey: !box.connected ? "hears_pending"
        : box.mode === "listen" ? "hears_listen" : box.mode === "whisper" ? "hears_whisper" : "hears_barge"
    readonly property int clamped: Math.max(0, Math.min(100, box.level))
    spacing: 6
    Accessible.role: Accessible.Grouping
    Accessible.name: Texts.t("app.supervisor.hears_title") + ": " + Texts.t("app.supervisor." + box.summaryKey)

    TarnLabel {
        text: Texts.t("app.supervisor.hears_title")
        textStyle: "label"
    }
    Row {
        width: parent.width
        spacing: 8
        Repeater {
            model: [{ key: "hears-agent", label: "hears_agent", lit: box.agentHears },
                    { key: "hears-caller", label: "hears_caller", lit: box.callerHears }]
            delegate: Column {
                id: party
                required property var modelData
                objectName: party.modelData.key
                readonly property bool lit: party.modelData.lit
                width: (box.width - 8) / 2
                spacing: 4
                Rectangle {
                    width: parent.width; height: 10; radius: 5
                    color: party.lit ? TarnTokens.accent : TarnTokens.border
                }
                TarnLabel {
                    text: Texts.t("app.supervisor." + party.modelData.label)
                    textStyle: "caption"
                }
            }
        }
    }
    Column {
        visible: box.connected && box.level >= -1000 && box.level !== -1
        width: parent.width
        spacing: 4
        Accessible.role: Accessible.ProgressBar
        Accessible.name: Texts.t("app.supervisor.hears_level")
        Accessible.description: box.clamped + "%"
        Row {
            spacing: 8
            TarnLabel { text: Texts.t("app.supervisor.hears_level"); textStyle: "caption" }
            TarnLabel { objectName: "hears-level-text"; text: box.clamped + "%"; textStyle: "caption" }
        }
        Rectangle {
            objectName: "hears-level"
            width: parent.width; height: 6; radius: 3
            color: TarnTokens.border
            Rectangle {
                objectName: "hears-level-fill"
                width: parent.width * box.clamped / 100; height: parent.height; radius: 3
                color: TarnTokens.accent
            }
        }
    }
    TarnLabel {
        objectName: "hears-summary"
        width: parent.width
        wrapMode: Text.Wrap
        text: Texts.t("app.supervisor." + box.summaryKey)
        color: TarnTokens.textSecondary
    }
}
