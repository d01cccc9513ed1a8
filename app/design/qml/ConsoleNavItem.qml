import QtQuick
import Tarn.Design

// One entry of a console's navigation: icon, label and count text; the selected one is marked.
// Enter, Space or a click activates it.
FocusScope {
    id: item
    property string iconName: ""
    property string label: ""
    property int count: 0
    property string countText: ""
    property bool selected: false
    signal activated()
    implicitHeight: 44
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: countText !== "" ? label + ", " + countText : label
    Accessible.selected: selected
    Accessible.onPressAction: item.activated()
    Keys.onReturnPressed: item.activated()
    Keys.onEnterPressed: item.activated()
    Keys.onSpacePressed: item.activated()
    Rectangle {
        x: 8; width: parent.width - 16; height: parent.height
        radius: 10
        color: item.selected ? TarnTokens.accentSubtle : (hover.hovered ? TarnTokens.fillHover : "transparent")
        TarnFocusRing { target: item; radius: 10 }
    }
    HoverHandler { id: hover }
    Row {
        x: 20; width: parent.width - 40
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        TarnIcon {
            code: TarnIcons[item.iconName] || TarnIcons.information
            size: 20
            color: item.selected ? TarnTokens.accent : TarnTokens.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
        TarnLabel {
            width: parent.width - 32 - (badge.visible ? badge.width + 12 : 0)
            text: item.label
            elide: Text.ElideRight
            color: item.selected ? TarnTokens.accentText : TarnTokens.textPrimary
            anchors.verticalCenter: parent.verticalCenter
        }
        TarnBadge {
            id: badge
            objectName: "console-nav-count"
            visible: item.count > 0
            count: item.count
            tone: "danger"
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    TapHandler { onTapped: { item.forceActiveFocus(); item.activated() } }
}
