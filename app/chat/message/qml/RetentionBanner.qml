import QtQuick
import Tarn.Chat
import Tarn.Design
import Tarn.Registry

// Under the pinned bar: the room is on legal hold, or keeps its messages for its own period.
// A tap opens the room's retention settings.
Rectangle {
    id: banner
    // kind ("", "hold", "period"), the text key and its count
    property retentionBannerLook view
    property int rev: 0
    signal tapped()
    readonly property bool hold: banner.view.kind === "hold"
    readonly property bool shown: hold || banner.view.kind === "period"
    readonly property string text: line.text
    objectName: hold ? "chat-retention-hold" : "chat-retention-period"
    visible: shown
    height: shown ? Math.max(16, line.implicitHeight) + 16 : 0
    color: hold ? TarnTokens.warningSubtle : TarnTokens.surface
    Behavior on height { NumberAnimation { duration: 200 } }
    TarnIcon {
        id: icon
        x: 12; anchors.verticalCenter: parent.verticalCenter
        size: 16
        code: banner.hold ? TarnIcons.warning : TarnIcons.clock
        color: banner.hold ? TarnTokens.warningText : TarnTokens.textPrimary
    }
    TarnLabel {
        id: line
        anchors.left: icon.right; anchors.leftMargin: 8
        anchors.right: parent.right; anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        textStyle: "caption"
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        color: banner.hold ? TarnTokens.warningText : TarnTokens.textSecondary
        text: banner.shown ? ShellServices.text(banner.view.key, banner.rev, { count: banner.view.count }) : ""
    }
    TapHandler { onTapped: banner.tapped() }
}
