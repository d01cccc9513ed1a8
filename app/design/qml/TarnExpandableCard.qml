import QtQuick
import Tarn.Design

// A header that opens and closes a block of content (200 ms, linear). Draws with the fallback
// light tokens when the theme has none.
Column {
    id: card
    property Component header: null
    property bool initiallyExpanded: false
    property string headerKey: ""
    // The header's name for assistive technology (the header itself is any component).
    property string title: ""
    property real childPadding: 16
    default property alias children_: body.data
    property bool expanded: false
    Component.onCompleted: expanded = initiallyExpanded
    width: 360
    Item {
        objectName: card.headerKey !== "" ? card.headerKey : "tarn-expandable-header"
        width: card.width
        height: Math.max(44, head.height + 16)
        id: headerBox
        Accessible.role: Accessible.Button
        Accessible.name: card.title
        Accessible.checkable: true
        Accessible.checked: card.expanded
        Accessible.onPressAction: card.expanded = !card.expanded
        activeFocusOnTab: true
        Keys.onPressed: (e) => {
            if (TarnFocus.activates(e.key)) {
                e.accepted = true
                card.expanded = !card.expanded
            }
        }
        TarnFocusRing { offset: -2; radius: 8 }
        Loader { id: head; x: 16; width: parent.width - 32 - 28; anchors.verticalCenter: parent.verticalCenter; sourceComponent: card.header }
        TarnIcon {
            objectName: "tarn-expandable-chevron"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            code: TarnIcons.chevronDown
            size: 20
            color: TarnTokens.textSecondary
            rotation: card.expanded ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 200 } }
        }
        MouseArea { anchors.fill: parent; onClicked: card.expanded = !card.expanded }
    }
    Item {
        objectName: "tarn-expandable-body"
        width: card.width
        clip: true
        height: card.expanded ? body.implicitHeight + card.childPadding : 0
        Behavior on height { NumberAnimation { duration: TarnTheme.reduceMotion ? 0 : 200 } }
        Column { id: body; x: card.childPadding; width: card.width - 2 * card.childPadding }
    }
}
