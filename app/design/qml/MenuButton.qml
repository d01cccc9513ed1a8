pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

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
    property Item firstChoice: null
    // Moving the open menu over the window takes it out of the page's focus scope, which drops
    // the focus its first choice took: the choice takes it again once the menu is in place.
    Timer {
        id: refocus
        interval: 0
        onTriggered: if (menu.open && menu.openedByKey && menu.firstChoice && !menu.firstChoice.activeFocus) menu.firstChoice.forceActiveFocus(Qt.TabFocusReason)
    }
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
        // Shown over the whole window (rows drawn after the button would cover it otherwise),
        // below the button and to its right unless that would run past the window's edge.
        readonly property Item host: menu.open && menu.Window.window ? menu.Window.window.contentItem : menu
        parent: host
        z: 1000
        readonly property point origin: menu.open && host !== menu ? menu.mapToItem(host, 0, 0) : Qt.point(0, 0)
        x: host !== menu && origin.x + width > host.width ? origin.x + menu.width - width : origin.x
        y: origin.y + menu.height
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
                // A divider or an entry, by the choice's shape.
                Item {
                    id: entryItem
                    required property var modelData
                    required property int index
                    readonly property var choice: modelData
                    readonly property bool divider: choice.divider === true || choice.value === undefined
                    readonly property bool selectable: choice.selected !== undefined && choice.selected !== null
                    readonly property color ink: choice.destructive ? TarnTokens.danger : TarnTokens.textPrimary
                    function choose() {
                        menu.open = false
                        menu.chosen(entryItem.choice.value)
                    }
                    width: list.width
                    objectName: !divider && choice.key !== undefined ? choice.key : ""
                    height: divider ? 8 : 44
                    Component.onCompleted: if (menu.openedByKey && index === 0 && !divider) { menu.firstChoice = entryItem; forceActiveFocus(Qt.TabFocusReason); refocus.start() }
                    Rectangle {
                        visible: entryItem.divider
                        y: 3.75
                        width: parent.width
                        height: 0.5
                        color: TarnTokens.border
                    }
                    Row {
                        visible: !entryItem.divider
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Item {
                            objectName: "tarn-menu-slot"
                            visible: entryItem.selectable || entryItem.choice.icon !== undefined || menu.anySelectable
                            width: 20; height: 20
                            TarnIcon { visible: entryItem.selectable && entryItem.choice.selected === true; code: TarnIcons.check; size: 20; color: TarnTokens.accentText }
                            TarnIcon { visible: !entryItem.selectable && entryItem.choice.icon !== undefined; code: entryItem.choice.icon || 0; size: 20; color: entryItem.ink }
                        }
                        TarnLabel { text: entryItem.divider ? "" : entryItem.choice.label; textStyle: "body"; color: entryItem.ink }
                    }
                    Accessible.role: divider ? Accessible.Separator : Accessible.MenuItem
                    Accessible.name: divider ? "" : choice.label
                    Accessible.checkable: selectable
                    Accessible.checked: choice.selected === true
                    Accessible.onPressAction: if (!entryItem.divider) entryItem.choose()
                    activeFocusOnTab: !divider
                    // Up and Down move through the choices.
                    Keys.onPressed: (e) => {
                        if (TarnFocus.activates(e.key)) { const v = entryItem.choice.value; menu.closeByKey(); menu.chosen(v) }
                        else if (e.key === Qt.Key_Up || e.key === Qt.Key_Down) TarnFocus.step(entryItem, list, e.key === Qt.Key_Down)
                        else if (e.key === Qt.Key_Escape) menu.closeByKey()
                        else return
                        e.accepted = true
                    }
                    TarnFocusRing { offset: -2; radius: 8 }
                    MouseArea { enabled: !entryItem.divider; anchors.fill: parent; onClicked: entryItem.choose() }
                }
            }
        }
    }
}
