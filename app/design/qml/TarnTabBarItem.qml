import QtQuick
import Tarn.Design

// One tab: icon (with its badge) over the label; a pill behind the icon in the tonal style.
Item {
    id: item
    property int icon: TarnIcons.phone
    property string label: ""
    property int badgeCount: 0
    property string badgeKey: ""
    property bool selected: false
    signal tapped()
    readonly property tabItemLook look: TarnRules.tabItem(TarnTheme.state, selected)
    Accessible.role: Accessible.PageTab
    Accessible.name: badgeCount >= 1 ? label + ", " + badgeCount : label
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: item.tapped()
    activeFocusOnTab: true
    // Left and Right move the focus along the bar; Space or Return opens the tab.
    Keys.onPressed: (e) => {
        if (TarnFocus.activates(e.key)) {
            e.accepted = true
            item.tapped()
        } else if (e.key === Qt.Key_Left || e.key === Qt.Key_Right) {
            e.accepted = TarnFocus.step(item, item.parent, e.key === Qt.Key_Right)
        }
    }
    // Hover colour; a tab has no splash.
    Rectangle {
        objectName: "tarn-tab-hover"
        anchors.fill: parent
        anchors.margins: TarnTheme.liquid ? 2 : 0
        radius: TarnTheme.liquid ? height / 2 : 0
        visible: area.containsMouse
        color: TarnTokens.fillHover
    }
    Rectangle {
        objectName: "tarn-tab-liquid-background"
        visible: TarnTheme.liquid
        anchors.fill: parent
        anchors.margins: 2
        radius: height / 2
        color: item.look.liquidBackground
        border.width: item.look.liquidOutline.a > 0 ? 1 : 0
        border.color: item.look.liquidOutline
        Behavior on color { ColorAnimation { duration: TarnTheme.reduceMotion ? 0 : 120 } }
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 4
        spacing: item.look.gap
        Item {
            width: 56; height: 30
            anchors.horizontalCenter: parent.horizontalCenter
            Rectangle {
                objectName: "tarn-tab-pill"
                visible: item.look.pill
                anchors.fill: parent
                radius: 999
                color: item.look.pillColour
                Behavior on color { ColorAnimation { duration: TarnTheme.reduceMotion ? 0 : 120 } }
            }
            TarnNavBadge {
                anchors.centerIn: parent
                icon: item.icon; iconSize: 24; colour: item.look.colour
                count: item.badgeCount; badgeKey: item.badgeKey; shorten: true
            }
        }
        TarnLabel {
            width: parent.width
            text: item.label
            textStyle: "overline"
            letterSpacingOverride: 0.1
            maxScale: 1.3
            color: item.look.colour
            horizontalAlignment: Text.AlignHCenter
        }
    }
    TarnFocusRing { radius: 8 }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; onClicked: item.tapped() }
}
