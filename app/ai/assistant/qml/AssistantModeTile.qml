import QtQuick
import Tarn.Design

// One mode as a tile: icon, trailing mark (busy, lock, check), title and hint. Accessibility
// sees one button, enabled when allowed, selected when selected.
Rectangle {
    id: tile
    property string wire: ""
    property bool selected: false
    property bool allowed: true
    property bool busy: false
    property bool tappable: false
    signal tapped()
    readonly property int modeIcon: ({ screen: TarnIcons.shieldCheck, dnd: TarnIcons.moon, business: TarnIcons.people,
                                       spam_only: TarnIcons.phoneOff, auto: TarnIcons.settings })[wire] || TarnIcons.shieldCheck
    readonly property color tone: !allowed ? TarnTokens.textDisabled : selected ? TarnTokens.accent : TarnTokens.textPrimary
    implicitHeight: col.implicitHeight + 24
    radius: 12
    color: selected ? TarnTokens.accentSubtle : TarnTokens.surface
    border.width: selected ? 2 : 1
    border.color: selected ? TarnTokens.accent : (tile.activeFocus ? TarnTokens.accent : TarnTokens.border)
    scale: selected ? 1.0 : 0.97
    Behavior on scale { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 200 } }
    activeFocusOnTab: tappable
    Keys.onSpacePressed: if (tappable) tile.tapped()
    Keys.onReturnPressed: if (tappable) tile.tapped()
    Accessible.role: Accessible.Button
    Accessible.name: title.text
    Accessible.description: hint.text
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.onPressAction: if (tappable) tile.tapped()
    Column {
        id: col
        x: 12; y: 12
        width: parent.width - 24
        spacing: 8
        Item {
            width: parent.width; height: 22
            TarnIcon { code: tile.modeIcon; size: 22; color: tile.tone }
            TarnSpinner { visible: tile.busy; width: 16; height: 16; anchors.right: parent.right }
            TarnIcon {
                anchors.right: parent.right
                visible: !tile.busy && (!tile.allowed || tile.selected)
                code: !tile.allowed ? TarnIcons.lock : TarnIcons.check
                size: 18
                color: tile.allowed ? TarnTokens.accent : TarnTokens.textDisabled
            }
        }
        TarnLabel {
            id: title
            width: parent.width
            text: Texts.t("app.assistant.mode_" + tile.wire)
            color: tile.tone
            maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        TarnLabel {
            id: hint
            width: parent.width
            text: Texts.t(tile.allowed ? "app.assistant.mode_" + tile.wire + "_hint" : "app.assistant.mode_locked")
            color: TarnTokens.textSecondary
            textStyle: "caption"
            maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: tile.tappable
        cursorShape: tile.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: tile.tapped()
    }
}
