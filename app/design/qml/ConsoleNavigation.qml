pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design
import Tarn.Registry

// The navigation of a ConsoleFrame: the header, the menu search, the groups with their items and
// the exit entry. `chosen` comes before `selected` or `back` (the drawer closes first).
Item {
    id: nav
    property string mode: "admin"
    property string headerTitle: ""
    property string headerSubtitle: ""
    property string headerRole: ""
    property string headerUserId: ""
    property var navModel: null
    property bool menuNoMatch: false
    property string menuQuery: ""
    property string backLabel: ""
    signal chosen()
    signal menuQueryEdited(string query)
    signal selected(string itemId)
    signal back()
    readonly property int rev: ShellServices.textRevision
    Flickable {
        width: parent.width
        height: parent.height - exit.height
        contentHeight: navColumn.implicitHeight + 16
        clip: true
        Column {
            id: navColumn
            width: nav.width
            ConsoleHeader {
                width: parent.width
                title: nav.headerTitle
                subtitle: nav.headerSubtitle
                roleLabel: nav.headerRole
                userId: nav.headerUserId
            }
            TarnSearchField {
                width: parent.width
                hint: ShellServices.text("app.section_ui.menu_search", nav.rev)
                inputKey: nav.mode + "-menu-search"
                clearTooltip: ShellServices.text("app.settings.clear", nav.rev)
                onChanged: (t) => nav.menuQueryEdited(t)
            }
            TarnLabel {
                objectName: nav.mode + "-menu-no-match"
                visible: nav.menuNoMatch
                x: 16; width: parent.width - 32
                text: ShellServices.text("app.section_ui.menu_no_match", nav.rev, {query: nav.menuQuery})
                color: TarnTokens.textSecondary
                wrapMode: Text.Wrap
                height: visible ? implicitHeight + 8 : 0
            }
            Repeater {
                model: nav.navModel
                delegate: Item {
                    id: row
                    required property string kind
                    required property string itemId
                    required property string icon
                    required property string label
                    required property string controlKey
                    required property int count
                    required property string countText
                    required property bool selected
                    width: navColumn.width
                    height: row.kind === "group" ? heading.implicitHeight : entry.implicitHeight
                    ConsoleNavGroup {
                        id: heading
                        visible: row.kind === "group"
                        objectName: visible ? row.controlKey : ""
                        width: parent.width
                        title: row.label
                        iconName: row.icon
                    }
                    ConsoleNavItem {
                        id: entry
                        visible: row.kind === "item"
                        objectName: visible ? row.controlKey : ""
                        width: parent.width
                        iconName: row.icon
                        label: row.label
                        count: row.count
                        countText: row.countText
                        selected: row.selected
                        onActivated: {
                            nav.chosen()
                            nav.selected(row.itemId)
                        }
                    }
                }
            }
        }
    }
    // The way out stays at the foot of the column, however long the list above it scrolls.
    ConsoleNavItem {
        id: exit
        objectName: nav.mode + "-exit"
        y: parent.height - height
        width: parent.width
        iconName: "chevronLeft"
        label: nav.backLabel
        onActivated: {
            nav.chosen()
            nav.back()
        }
        Rectangle { width: parent.width; height: 1; color: TarnTokens.border }
    }
}
