pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as B
import Tarn.Design
import Tarn.Platform
import Tarn.Shell

// Route "/home": the main navigation shell. Its state object ("HomeShell") lives as long as
// this page; the route's tab request is its configuration. The tabs and their sections are those the features registered;
// a tab whose feature brings no section shows an empty state.
Item {
    id: screen
    objectName: "home-screen"
    property var route
    implicitWidth: 1000
    implicitHeight: 640
    readonly property var home: stateHost.state
    readonly property bool onTop: RouterPage.current

    ScreenStateHost {
        id: stateHost
        screen: "HomeShell"
        config: {
            const q = screen.route && screen.route.query ? screen.route.query : {}
            return { tab: q.tab || "", filter: q.filter || "" }
        }
    }

    Rectangle { anchors.fill: parent; color: TarnTokens.background }
    Connections {
        target: screen.home ? screen.home.notices : null
        function onToast(text, key) { TarnItems.showToast(screen, text, { "key": key }) }
    }

    // The features' actions by their keys, while this screen is the page on top and no sheet
    // holds the keyboard (a modal popup blocks them itself).
    Instantiator {
        model: screen.home ? screen.home.actions.entries : []
        delegate: Shortcut {
            required property var modelData
            sequence: modelData.shortcut
            enabled: modelData.shortcut !== "" && screen.onTop && !Shell.sheets.open
            onActivated: Shell.navigation.postShellAction(modelData.id)
        }
    }

    // One object per tab, made once: a count or a text that changes updates its tab in place,
    // so the tabs are not built again (and the keyboard focus stays where it is).
    Instantiator {
        id: tabItems
        model: screen.home ? screen.home.tabEntries : []
        delegate: QtObject {
            required property var modelData
            readonly property string key: "shell-tab-" + modelData.id
            readonly property string label: Texts.t(modelData.titleKey)
            readonly property int icon: TarnIcons[modelData.icon]
            readonly property int badgeCount: screen.home ? screen.home.notices.badges[modelData.id] || 0 : 0
            readonly property string badgeKey: "shell-tab-badge-" + modelData.id
        }
    }

    TarnNavScaffold {
        id: scaffold
        anchors.fill: parent
        visible: screen.home !== null
        items: {
            const out = []
            for (let i = 0; i < tabItems.count; ++i) out.push(tabItems.objectAt(i))
            return out
        }
        selectedIndex: screen.home ? screen.home.currentIndex : 0
        onSelect: (i) => screen.home.select(screen.home.tabs[i])
        body: Component {
            Item {
                id: body
                objectName: "shell-body"
                // The room the section leaves for the status strip. A strip that comes or goes
                // while the pointer is over the page floats over its top instead, and takes its
                // place once the pointer leaves, so nothing moves under the pointer.
                property real statusRoom: 0
                HoverHandler { id: bodyHover }
                Binding {
                    target: body
                    property: "statusRoom"
                    value: status.height
                    when: !bodyHover.hovered
                    restoreMode: Binding.RestoreNone
                }
                ShellTopStrip {
                    id: strip
                    width: parent.width
                    home: screen.home
                    title: screen.home && screen.home.currentEntry.titleKey ? Texts.t(screen.home.currentEntry.titleKey) : ""
                }
                ShellStatusStrip {
                    id: status
                    z: 1
                    place: screen.home ? screen.home.currentTab : ""
                    y: strip.height
                    width: parent.width
                }
                ShellSectionMarker {
                    objectName: screen.home ? "shell-section-" + screen.home.currentTab : ""
                    y: strip.height + body.statusRoom
                    width: parent.width
                    height: parent.height - y
                    // The current tab's section as its feature registered it; a tab without
                    // one shows the "not available" state.
                    Loader {
                        anchors.fill: parent
                        source: !screen.home ? ""
                            : screen.home.currentEntry.section ? screen.home.currentEntry.section
                            : "HomeSectionUnavailable.qml"
                        onLoaded: {
                            item.tab = Qt.binding(() => screen.home ? screen.home.currentEntry : ({}))
                            if ("home" in item) item.home = Qt.binding(() => screen.home)
                        }
                    }
                }
            }
        }
    }
}
