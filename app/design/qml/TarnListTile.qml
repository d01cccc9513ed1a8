import QtQuick
import Tarn.Design

// The one list row: leading view, title / subtitle / third line / chips, trailing view,
// optional chevron. `enabled: false` with no tap makes it inert; set `tappable` for taps.
// A button in the trailing view is its own: pressed by pointer, and the next Tab stop after
// the row.
Item {
    id: tile
    property string title: ""
    property string titleStyle: "bodyLarge"
    property int titleMaxLines: 1
    property string subtitle: ""
    property var subtitleMaxLines: 2
    property string subtitleKey: ""
    // An icon of 16 before the subtitle (0: none).
    property int subtitleIcon: 0
    property string extraLine: ""
    property color extraLineColour: TarnTokens.textSecondary
    property string highlight: ""
    property string extraLineKey: ""
    property Component leading: null
    property Component trailing: null
    property alias chips: chipFlow.children
    property bool chevron: false
    property bool destructive: false
    property bool tappable: false
    readonly property listTileLines lines: TarnRules.listTile(TarnTheme.state, titleMaxLines, subtitleMaxLines, subtitle !== "")
    readonly property bool highlighted: highlight !== "" && extraLine.startsWith(highlight)
    signal tapped()
    signal longPressed()

    implicitWidth: 360
    implicitHeight: Math.max(lines.minHeight, texts.implicitHeight + 16)
    width: implicitWidth
    height: implicitHeight
    Accessible.role: tappable ? Accessible.Button : Accessible.ListItem
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.onPressAction: if (tile.tappable) tile.tapped()
    activeFocusOnTab: tappable && enabled
    // Up and Down move to the neighbouring row of the same list.
    Keys.onPressed: (e) => {
        if (!tile.tappable) return
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            tile.tapped()
        } else if (e.key === Qt.Key_Up || e.key === Qt.Key_Down) {
            e.accepted = TarnFocus.step(tile, tile.parent, e.key === Qt.Key_Down)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: area.pressed ? TarnTokens.alpha(TarnTokens.textPrimary, 0.12)
                            : (area.containsMouse ? TarnTokens.alpha(TarnTokens.textPrimary, 0.06) : "transparent")
    }
    TarnPartSlot {
        id: lead
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        active: tile.leading !== null
        sourceComponent: tile.leading
    }
    Column {
        id: texts
        anchors.verticalCenter: parent.verticalCenter
        x: lead.active ? 16 + lead.width + 12 : 16
        width: tile.width - x - 16 - (trail.active ? trail.width + 12 : 0) - (tile.chevron ? 18 + 8 : 0)
        spacing: 2
        TarnLabel {
            objectName: "tarn-list-tile-title"
            width: parent.width
            text: tile.title
            textStyle: tile.titleStyle
            color: tile.destructive ? TarnTokens.dangerText : TarnTokens.textPrimary
            maximumLineCount: tile.lines.title
        }
        Row {
            visible: tile.subtitle !== ""
            width: parent.width
            spacing: 4
            TarnIcon {
                objectName: "tarn-list-tile-subtitle-icon"
                visible: tile.subtitleIcon !== 0
                y: 1
                size: 16
                code: tile.subtitleIcon
                color: TarnTokens.textSecondary
            }
            TarnLabel {
                objectName: tile.subtitleKey !== "" ? tile.subtitleKey : "tarn-list-tile-subtitle"
                width: parent.width - (tile.subtitleIcon !== 0 ? 16 + parent.spacing : 0)
                text: tile.subtitle
                textStyle: "caption"
                color: TarnTokens.textSecondary
                maximumLineCount: tile.lines.subtitle > 0 ? tile.lines.subtitle : 10000
                elide: tile.lines.subtitle > 0 ? Text.ElideRight : Text.ElideNone
                wrapMode: Text.Wrap
            }
        }
        TarnLabel {
            objectName: tile.extraLineKey !== "" ? tile.extraLineKey : "tarn-list-tile-extra"
            visible: tile.extraLine !== ""
            width: parent.width
            // Rich only for the highlighted prefix (weight 600 in accentText); text is escaped.
            textFormat: tile.highlighted ? Text.RichText : Text.PlainText
            text: tile.highlighted ? TarnRules.highlightedPrefix(tile.extraLine, tile.highlight.length, TarnTokens.accentText)
                                   : tile.extraLine
            textStyle: "caption"
            color: tile.extraLineColour
            maximumLineCount: tile.lines.extra
        }
        Flow {
            id: chipFlow
            visible: tile.chips.length > 0
            width: parent.width
            spacing: 4
            topPadding: 2
        }
    }
    // Below the trailing part, so a control placed there takes its own clicks; a part that
    // handles no pointer lets the tap through to the row.
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: tile.tappable
        hoverEnabled: tile.tappable
        onClicked: tile.tapped()
        onPressAndHold: tile.longPressed()
    }
    TarnPartSlot {
        id: trail
        active: tile.trailing !== null
        sourceComponent: tile.trailing
        anchors.right: parent.right
        anchors.rightMargin: 16 + (tile.chevron ? 18 + 8 : 0)
        anchors.verticalCenter: parent.verticalCenter
    }
    TarnIcon {
        objectName: "tarn-list-tile-chevron"
        visible: tile.chevron
        code: TarnIcons.chevronRight
        size: 18
        color: TarnTokens.textDisabled
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
    }
    TarnFocusRing { objectName: "tarn-list-tile-focus"; offset: -2; radius: 8 }
}
