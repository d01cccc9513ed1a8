import QtQuick
import Tarn

// The inline banner that tells the user something in a tone.
Rectangle {
    id: notice
    objectName: "tarn-notice-banner"
    property string message: ""
    property string title: ""
    property string tone: "neutral"
    property bool dismissible: false
    property string dismissTooltip: "Dismiss"
    property Component action: null
    readonly property var look: TarnTheme.revision >= 0 ? TarnRules.notice(tone) : undefined
    signal dismissed()
    implicitWidth: 360
    implicitHeight: row.implicitHeight + 24
    width: implicitWidth
    radius: 16
    color: look.background
    Accessible.role: Accessible.StaticText
    Accessible.name: (title !== "" ? title + "  " : "") + message
    // Warning and danger notices are announced at once (a live region).
    readonly property bool liveRegion: look.live

    Row {
        id: row
        x: 12
        y: 12
        width: notice.width - 12 - 8
        spacing: 12
        TarnIcon { y: 1 + 1.5; code: notice.look.icon; size: 18; color: notice.look.foreground }
        Column {
            width: row.width - 18 - 12 - (close.visible ? close.width + 4 : 0)
            spacing: 4
            TarnLabel {
                objectName: "tarn-notice-text"
                width: parent.width
                textFormat: Text.StyledText
                text: (notice.title !== "" ? "<b>" + notice.htmlEscape(notice.title) + "</b>&nbsp;&nbsp;" : "") + notice.htmlEscape(notice.message)
                textStyle: "body"
                color: notice.look.foreground
                maximumLineCount: 100
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
            Loader { sourceComponent: notice.action; active: notice.action !== null }
        }
        TarnIconButton {
            id: close
            objectName: "tarn-notice-dismiss-button"
            visible: notice.dismissible
            width: 40; height: 40
            icon: notice.look.closeIcon
            hasColour: true
            colour: notice.look.foreground
            tooltip: notice.dismissTooltip
            onClicked: notice.dismissed()
        }
    }
    // The paragraph is rich only for the bold title; outside text is escaped first.
    function htmlEscape(s) { return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
}
