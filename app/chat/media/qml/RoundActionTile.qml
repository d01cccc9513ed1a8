import QtQuick
import Tarn.Design

// One choice of a small source sheet: a round icon over its label. Enter or Space taps it.
Item {
    id: tile
    property int icon: TarnIcons.plus
    property string label: ""
    signal tapped()
    implicitWidth: Math.max(56, caption.implicitWidth) + 24
    implicitHeight: 12 + 56 + 8 + caption.implicitHeight + 12
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: tile.label
    Accessible.onPressAction: tile.tapped()
    Keys.onPressed: (event) => { if (TarnFocus.activates(event.key)) { event.accepted = true; tile.tapped() } }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: hover.hovered ? TarnTokens.fill : "transparent"
    }
    Rectangle {
        id: disc
        x: (parent.width - width) / 2; y: 12
        width: 56; height: 56; radius: 28
        color: TarnTokens.accentSubtle
        TarnIcon { anchors.centerIn: parent; code: tile.icon; color: TarnTokens.accentText }
    }
    TarnLabel {
        id: caption
        anchors.top: disc.bottom; anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        textStyle: "labelSmall"
        horizontalAlignment: Text.AlignHCenter
        text: tile.label
        Accessible.ignored: true
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: tile.tapped() }
    TarnFocusRing { radius: 16 }
}
