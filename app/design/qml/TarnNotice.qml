import QtQuick
import Tarn.Design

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
    readonly property toneLook look: TarnRules.notice(TarnTheme.state, tone)
    signal dismissed()
    implicitWidth: 360
    // The close button may reach into the insets: it does not make a one-line notice taller.
    implicitHeight: column.implicitHeight + 24
    width: implicitWidth
    radius: 16
    color: look.background
    Accessible.role: Accessible.StaticText
    Accessible.name: (title !== "" ? title + "  " : "") + message
    // Warning and danger notices are announced at once (a live region).
    readonly property bool liveRegion: look.live

    TarnIcon {
        x: 12
        y: 12 + 1 + (TarnText.lineHeight("body") - 18) / 2
        code: notice.look.icon
        size: 18
        color: notice.look.foreground
    }
    Column {
        id: column
        x: 12 + 18 + 12
        y: 12
        width: notice.width - x - 8 - (close.visible ? close.width : 0)
        spacing: 4
        TarnLabel {
            objectName: "tarn-notice-text"
            width: parent.width
            // Rich only for the title's weight; outside text is escaped first.
            textFormat: notice.title !== "" ? Text.RichText : Text.PlainText
            text: notice.title !== ""
                  ? TarnRules.noticeText(notice.title, notice.message)
                  : notice.message
            textStyle: "body"
            color: notice.look.foreground
            maximumLineCount: 100
            wrapMode: Text.Wrap
            elide: Text.ElideNone
        }
        TarnPartSlot { sourceComponent: notice.action; active: notice.action !== null }
    }
    // Compact close button, centred on the tone icon so that it lines up with the first line.
    TarnIconButton {
        id: close
        objectName: "tarn-notice-dismiss-button"
        visible: notice.dismissible
        x: notice.width - 8 - width
        y: 12 + 1 + TarnText.lineHeight("body") / 2 - height / 2
        compact: true
        iconSize: 18
        icon: notice.look.closeIcon
        hasColour: true
        colour: notice.look.foreground
        tooltip: notice.dismissTooltip
        onClicked: notice.dismissed()
    }
}
