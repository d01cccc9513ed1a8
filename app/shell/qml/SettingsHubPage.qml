pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tarn.Auth
import Tarn.Design
import Tarn.Platform
import Tarn.Shell

// Route "/settings": every setting the user can reach, under five headings, searchable by
// title, hint, heading and search words; the advanced group folds away. Wide, the list sits
// beside the detail pane, which opens on forwarding until the user picks another row. What is
// listed, and how, the hub's state decides (ScreenStateHost "SettingsHub"); this file only shows
// its rows. Listed again each time the hub comes back on top, so a value changed on a page
// below it shows at once.
Item {
    id: page
    objectName: "settings-hub"
    property var route
    readonly property int rev: Shell.texts.textRevision
    readonly property var hub: host.state
    readonly property real shortSide: Window.window ? Math.min(Window.window.width, Window.window.height) : 0
    RouterPage.onActivated: { Shell.pages.refreshSettings(); if (page.hub) page.hub.refresh(page.shortSide) }
    onShortSideChanged: if (page.hub) page.hub.refresh(page.shortSide)

    ScreenStateHost { id: host; screen: "SettingsHub" }
    Shortcut {
        sequences: ["Esc", "Alt+Left"]
        enabled: Shell.navigation.router.canPop && page.RouterPage.current && !Shell.sheets.open
        onActivated: page.back()
        // The detail pane's page has the same way back (SimplePage): either takes the key.
        onActivatedAmbiguously: page.back()
    }
    // The detail pane's navigator while one is shown: a page pushed there goes first.
    property TarnDetailNavigator detailNavigator: null
    function back() {
        if (page.detailNavigator && page.detailNavigator.depth > 1) page.detailNavigator.pop()
        else Shell.navigation.router.pop()
    }

    function tintColour(tint) {
        const tints = {blue: "#2563EB", indigo: "#4F46E5", purple: "#7C3AED", orange: "#EA580C", teal: "#0D9488",
                       cyan: "#0891B2", brown: "#92400E", grey: "#6B7280"}
        return tints[tint] || tints.grey
    }
    // Opens a row: a page in the detail pane when wide and the route goes there, else the router.
    // A link row opens through the shell, which picks the detail pane while there is one.
    function openEntry(row) {
        if (row.rowKind === "page") {
            if (split.scope) split.scope.openDetail("me/" + row.entryId, detailFor(row.route, true))
            else Shell.navigation.push(row.route)
            return
        }
        const pageUrl = page.hub ? page.hub.detailPage(row.route) : ""
        if (pageUrl === "") Shell.navigation.push(row.route)
        else Shell.navigation.openInShell(row.route, pageUrl, {}, split.scope, split.scope ? detailFor(row.route) : null)
    }
    function detailFor(route, subPage) {
        const url = !page.hub ? "" : subPage ? page.hub.subPage(route) : page.hub.detailPage(route)
        detailHolder.pageUrl = url !== "" ? url : ""
        detailHolder.pageRoute = page.hub ? page.hub.detailRoute(route) : ({})
        return detailPage
    }
    QtObject {
        id: detailHolder
        property string pageUrl: ""
        property var pageRoute: ({})
    }
    // The router's page for the detail pane, given the `route` the router would give it, first
    // in the pane's own navigator: what it pushes stays in the pane.
    Component {
        id: detailPage
        TarnDetailNavigator {
            id: pickedNavigator
            objectName: "settings-detail-navigator"
            active: page.RouterPage.current && !Shell.sheets.open
            firstPage: pickedPage
            Component.onCompleted: page.detailNavigator = pickedNavigator
        }
    }
    Component {
        id: pickedPage
        Loader {
            objectName: "settings-detail"
            source: detailHolder.pageUrl
            onLoaded: { if (item && item.hasOwnProperty("route")) item.route = detailHolder.pageRoute }
        }
    }
    Component {
        id: forwardingDetail
        TarnDetailNavigator {
            id: defaultNavigator
            objectName: "settings-detail-navigator"
            active: page.RouterPage.current && !Shell.sheets.open
            firstPage: forwardingPage
            Component.onCompleted: page.detailNavigator = defaultNavigator
        }
    }
    Component {
        id: forwardingPage
        Loader {
            objectName: "settings-detail-default"
            source: page.hub ? page.hub.detailPage("/settings/forwarding") : ""
            onLoaded: { if (item && item.hasOwnProperty("route")) item.route = page.hub.detailRoute("/settings/forwarding") }
        }
    }

    Rectangle { anchors.fill: parent; color: TarnTokens.background }
    SplitView {
        id: split
        objectName: "settings-split"
        anchors.fill: parent
        listWidth: 400
        list: hubList
        defaultId: "/settings/forwarding"
        defaultBuilder: page.hub && page.hub.detailPage("/settings/forwarding") !== "" ? forwardingDetail : null
        emptyIcon: TarnIcons.settings
        emptyTitle: Shell.texts.text("app.nav.select_setting", page.rev)
        emptyHint: Shell.texts.text("app.nav.select_setting_hint", page.rev)
    }

    Component {
        id: hubList
        Item {
            id: listPane
            Item {
                id: bar
                width: parent.width; height: 56
                TarnIconButton {
                    objectName: "me-close"
                    x: 8; anchors.verticalCenter: parent.verticalCenter
                    icon: TarnIcons.close
                    tooltip: Shell.texts.text("app.me.close", page.rev)
                    visible: Shell.navigation.router.canPop
                    onClicked: Shell.navigation.router.pop()
                }
                TarnLabel {
                    objectName: "page-title"
                    anchors.centerIn: parent
                    text: Shell.texts.text("app.me.title", page.rev)
                    textStyle: "headline"
                }
                TarnIconButton {
                    objectName: "settings-search-toggle"
                    anchors.right: parent.right; anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    icon: TarnIcons.search
                    tooltip: Shell.texts.text("app.settings.search_hint", page.rev)
                    selected: page.hub !== null && page.hub.searchOpen
                    onClicked: {
                        if (!page.hub) return
                        page.hub.toggleSearch()
                        if (page.hub.searchOpen) focusSearch.restart()
                    }
                }
                // The field inside the search pill takes the keyboard.
                Timer {
                    id: focusSearch
                    interval: 0
                    onTriggered: {
                        for (let i = 0; i < search.children.length; ++i)
                            if (search.children[i].objectName === "settings-search-field") search.children[i].forceActiveFocus()
                    }
                }
                Rectangle { y: parent.height - 1; width: parent.width; height: 1; color: TarnTokens.border }
            }
            Flickable {
                id: flick
                y: bar.height
                width: parent.width
                height: parent.height - bar.height
                contentHeight: column.implicitHeight + 32
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                onMovementStarted: forceActiveFocus()
                Column {
                    id: column
                    objectName: "settings-hub-column"
                    width: Math.min(640, flick.width - 32)
                    x: (flick.width - width) / 2
                    y: 16
                    spacing: 4
                    TarnSearchInput {
                        id: search
                        objectName: "settings-search"
                        visible: page.hub !== null && page.hub.searchOpen
                        width: parent.width
                        hint: Shell.texts.text("app.settings.search_hint", page.rev)
                        clearTooltip: Shell.texts.text("app.settings.clear", page.rev)
                        fieldKey: "settings-search-field"
                        onChanged: (t) => { if (page.hub) page.hub.query = t }
                        Connections {
                            target: page.hub
                            function onHubChanged() { if (page.hub && page.hub.query === "" && search.text !== "") search.text = "" }
                        }
                    }
                    TarnSection {
                        visible: page.hub !== null && page.hub.profileShown
                        width: parent.width
                        TarnListTile {
                            objectName: "settings-hub-account"
                            width: parent ? parent.width : 0
                            title: Shell.accounts.loginName
                            subtitle: Shell.accounts.serverDisplay
                        }
                    }
                    Repeater {
                        model: page.hub ? page.hub.rows : null
                        // One row of the hub; the part of its kind shows, the others stay hidden.
                        delegate: Item {
                            id: row
                            required property string rowKey
                            required property string kind
                            required property string entryId
                            required property string title
                            required property string subtitle
                            required property string rowKind
                            required property string route
                            required property string control
                            required property string tint
                            readonly property bool isLink: kind === "entry" && rowKind !== "control"
                            readonly property string detailId: rowKind === "page" ? "me/" + entryId : route
                            width: column.width
                            height: kind === "heading" ? heading.height
                                  : isLink ? linkTile.height
                                  : kind === "entry" ? controlLoader.height
                                  : kind === "advanced" ? advTile.height
                                  : kind === "empty" ? empty.height
                                  : kind === "accounts" ? accTile.height
                                  : signOut.height + 32
                            TarnLabel {
                                id: heading
                                visible: row.kind === "heading"
                                objectName: visible ? "settings-group-" + row.rowKey.substring(8) : ""
                                width: parent.width
                                text: row.title
                                textStyle: "labelSmall"
                                color: TarnTokens.textSecondary
                                leftPadding: 16
                                topPadding: 16
                                bottomPadding: 4
                                Accessible.role: Accessible.Heading
                                Accessible.name: row.title
                            }
                            Rectangle {
                                visible: row.isLink || row.kind === "advanced" || row.kind === "accounts"
                                anchors.fill: parent
                                radius: 12
                                color: row.isLink && split.isSelected(row.detailId) ? TarnTokens.accentSubtle : TarnTokens.surface
                            }
                            TarnListTile {
                                id: linkTile
                                visible: row.isLink
                                objectName: visible ? "settings-hub-" + row.entryId : ""
                                width: parent.width
                                title: row.title
                                subtitle: row.subtitle
                                tappable: visible
                                chevron: true
                                leading: Component {
                                    TarnSettingsIcon { tileColour: page.tintColour(row.tint) }
                                }
                                onTapped: page.openEntry(row)
                            }
                            Loader {
                                id: controlLoader
                                objectName: active ? "settings-control-" + row.entryId : ""
                                active: row.kind === "entry" && row.rowKind === "control" && row.control !== ""
                                width: parent.width
                                source: active ? row.control : ""
                            }
                            TarnListTile {
                                id: advTile
                                visible: row.kind === "advanced"
                                objectName: visible ? "settings-advanced" : ""
                                width: parent.width
                                title: row.title
                                subtitle: Shell.texts.text("app.settings.advanced_hint", page.rev)
                                tappable: visible
                                leading: Component { TarnSettingsIcon {} }
                                trailing: Component {
                                    TarnIcon {
                                        code: TarnIcons.chevronDown
                                        rotation: page.hub && page.hub.advancedOpen ? 180 : 0
                                        size: 20
                                        color: TarnTokens.textSecondary
                                    }
                                }
                                onTapped: if (page.hub) page.hub.toggleAdvanced()
                            }
                            TarnEmptyState {
                                id: empty
                                visible: row.kind === "empty"
                                objectName: visible ? "settings-empty" : ""
                                width: parent.width
                                height: visible ? 240 : 0
                                icon: TarnIcons.search
                                title: Shell.texts.text("app.settings.empty_title", page.rev)
                                message: Shell.texts.text("app.settings.empty_hint", page.rev)
                            }
                            TarnListTile {
                                id: accTile
                                visible: row.kind === "accounts"
                                objectName: visible ? "settings-accounts-panel" : ""
                                width: parent.width
                                title: Shell.texts.text("app.accounts.title", page.rev)
                                subtitle: Shell.accounts.loginName
                                tappable: visible
                                chevron: true
                                onTapped: Shell.navigation.push("/settings/accounts")
                            }
                            SignOutAllButton {
                                id: signOut
                                visible: row.kind === "signOutAll"
                                anchors.centerIn: parent
                            }
                        }
                    }
                }
            }
        }
    }
}
