pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Ptt
import Tarn.Registry

// Route "/ptt": every push-to-talk channel of the user. A spinner until the first load ended,
// then the list, the empty panel or the failed panel with its retry. A row opens its channel.
SimplePage {
    id: page
    objectName: "ptt-channels-page"
    property var route
    title: Texts.t("app.ptt.title")

    PttView { id: st }
    Component.onCompleted: st.refresh()

    function subtitleOf(key, args, plain) {
        if (key === "") return plain
        let text = Texts.t(key, args)
        if (key === "app.ptt.members" && args.joined >= 1)
            text += " · " + Texts.t("app.ptt.joined", {count: args.joined})
        return text
    }

    TarnSpinner {
        objectName: "ptt-loading"
        visible: !st.loaded
        width: 20
        height: 20
        anchors.horizontalCenter: parent.horizontalCenter
    }
    TarnEmptyState {
        objectName: st.failed ? "ptt-failed" : "ptt-empty"
        visible: st.loaded && st.channelCount === 0
        width: parent.width
        icon: TarnIcons.megaphone
        title: Texts.t(st.failed ? "app.ptt.load_failed" : "app.ptt.empty")
        message: st.failed ? "" : Texts.t("app.ptt.empty_hint")
        action: st.failed ? retryAction : null
        Component {
            id: retryAction
            TarnButton {
                objectName: "ptt-retry"
                label: Texts.t("app.ptt.retry")
                onClicked: st.refresh()
            }
        }
    }
    TarnLabel {
        visible: st.loaded && st.channelCount > 0
        width: parent.width
        text: Texts.t("app.ptt.lead")
        color: TarnTokens.textSecondary
        wrapMode: Text.Wrap
    }
    TarnSection {
        visible: st.loaded && st.channelCount > 0
        width: parent.width
        Column {
            id: rows
            objectName: "ptt-channels"
            width: parent ? parent.width : 0
            Repeater {
                model: st.channels
                delegate: TarnListTile {
                    id: row
                    required property string channelId
                    required property string channelTitle
                    required property string subtitleKey
                    required property var subtitleArgs
                    required property string plainSubtitle
                    required property bool onAir
                    required property bool direct
                    required property bool channelEnabled
                    required property bool joined
                    required property string route
                    objectName: "ptt-channel-" + row.channelId
                    width: rows.width
                    title: row.channelTitle
                    subtitle: page.subtitleOf(row.subtitleKey, row.subtitleArgs, row.plainSubtitle)
                    subtitleMaxLines: 2
                    tappable: true
                    chevron: true
                    Accessible.name: row.channelTitle + ", " + row.subtitle + (row.joined ? ", " + Texts.t("app.ptt.open_badge") : "")
                    onTapped: if (row.route !== "") ShellServices.push(row.route)
                    leading: Component {
                        TarnIcon {
                            code: row.onAir ? TarnIcons.mic : row.direct ? TarnIcons.people : TarnIcons.megaphone
                            color: row.onAir ? TarnTokens.danger : row.channelEnabled ? TarnTokens.textPrimary : TarnTokens.textTertiary
                        }
                    }
                    trailing: row.joined ? openBadge : null
                    Component {
                        id: openBadge
                        TarnBadge { objectName: "ptt-open-badge"; label: Texts.t("app.ptt.open_badge"); tone: "accent" }
                    }
                }
            }
        }
    }
}
