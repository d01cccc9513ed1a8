import QtQuick
import Tarn

// An icon button that opens a menu of choices ({value, label, icon, selected, destructive,
// key}) and dividers ({divider: true}); choosing calls `selectedValue`.
Item {
    id: menu
    objectName: "tarn-menu-button"
    property var items: []
    property int icon: TarnIcons.more
    property string tooltip: ""
    property bool open: false
    signal chosen(var value)
    readonly property var shown: {
        const flags = items.map(i => i.divider === true || i.value === undefined)
        return TarnRules.cleanMenu(flags).map(i => items[i])
    }
    readonly property bool anySelectable: items.some(i => i.selected !== undefined && i.selected !== null)
    width: 48; height: 48
    // Opened from the keyboard, the first choice takes the focus; Esc closes and hands it back.
    property bool openedByKey: false
    function closeByKey() {
        open = false
        button.forceActiveFocus(Qt.OtherFocusReason)
    }
    TarnIconButton {
        id: button
        anchors.fill: parent
        icon: menu.icon
        tooltip: menu.tooltip
        hasColour: true
        colour: TarnTokens.textSecondary
        onClicked: { menu.openedByKey = activeFocus; menu.open = !menu.open }
    }
    Rectangle {
        id: popup
        objectName: "tarn-menu"
        visible: menu.open
        z: 50
        y: menu.height
        width: 220
        height: list.implicitHeight + 16
        radius: 12
        color: TarnTokens.surfaceElevated
        border.width: 0.5
        border.color: TarnTokens.border
        clip: true
        Column {
            id: list
            y: 8
            width: parent.width
            Repeater {
                model: menu.open ? menu.shown : []
                Loader {
                    width: list.width
                    sourceComponent: (modelData.divider === true || modelData.value === undefined) ? divider : entry
                    property var choice: modelData
                    onLoaded: if (menu.openedByKey && index === 0) item.forceActiveFocus(Qt.TabFocusReason)
                }
            }
        }
    }
    Component { id: divider; Item { height: 8; Rectangle { y: 3.75; width: parent.width; height: 0.5; color: TarnTokens.border } } }
    Component {
        id: entry
        Item {
            id: entryItem
            objectName: choice.key !== undefined ? choice.key : ""
            height: 44
            readonly property bool selectable: choice.selected !== undefined && choice.selected !== null
            readonly property color ink: choice.destructive ? TarnTokens.danger : TarnTokens.textPrimary
            Row {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Item {
                    objectName: "tarn-menu-slot"
                    visible: parent.parent.selectable || choice.icon !== undefined || menu.anySelectable
                    width: 20; height: 20
                    TarnIcon { visible: parent.parent.parent.selectable && choice.selected === true; code: TarnIcons.check; size: 20; color: TarnTokens.accentText }
                    TarnIcon { visible: !parent.parent.parent.selectable && choice.icon !== undefined; code: choice.icon || 0; size: 20; color: parent.parent.parent.ink }
                }
                TarnLabel { text: choice.label; textStyle: "body"; color: parent.parent.ink }
            }
            Accessible.role: Accessible.MenuItem
            Accessible.name: choice.label
            Accessible.checkable: selectable
            Accessible.checked: choice.selected === true
            Accessible.onPressAction: { menu.open = false; menu.chosen(choice.value) }
            activeFocusOnTab: true
            // Up and Down move through the choices.
            Keys.onPressed: (e) => {
                if (TarnFocus.activates(e.key)) { const v = choice.value; menu.closeByKey(); menu.chosen(v) }
                else if (e.key === Qt.Key_Up || e.key === Qt.Key_Down) TarnFocus.step(entryItem, list, e.key === Qt.Key_Down)
                else if (e.key === Qt.Key_Escape) menu.closeByKey()
                else return
                e.accepted = true
            }
            TarnFocusRing { offset: -2; radius: 8 }
            MouseArea { anchors.fill: parent; onClicked: { menu.open = false; menu.chosen(choice.value) } }
        }
    }
}
