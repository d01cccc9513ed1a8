pragma ComponentBehavior: Bound
import QtQuick
import Tarn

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

    ScreenStateHost {
        id: stateHost
        screen: "HomeShell"
        config: {
            const q = screen.route && screen.route.query ? screen.route.query : {}
            return { tab: q.tab || "", filter: q.filter || "" }
        }
    }

    Rectangle { anchors.fill: parent; color: TarnTokens.background }

    TarnNavScaffold {
        id: scaffold
        anchors.fill: parent
        visible: screen.home !== null
        items: screen.home ? screen.home.tabEntries.map(tab => ({ key: "shell-tab-" + tab.id, label: Texts.t(tab.titleKey),
                                                                   icon: TarnIcons[tab.icon],
                                                                   badgeCount: screen.home.badges[tab.id] || 0,
                                                                   badgeKey: "shell-tab-badge-" + tab.id })) : []
        selectedIndex: screen.home ? screen.home.currentIndex : 0
        onSelect: (i) => screen.home.select(screen.home.tabs[i])
        body: Component {
            Item {
                objectName: "shell-body"
                ShellTopStrip {
                    id: strip
                    width: parent.width
                    title: screen.home && screen.home.currentEntry.titleKey ? Texts.t(screen.home.currentEntry.titleKey) : ""
                }
                ShellStatusStrip {
                    id: status
                    place: screen.home ? screen.home.currentTab : ""
                    y: strip.height
                    width: parent.width
                }
                Item {
                    objectName: screen.home ? "shell-section-" + screen.home.currentTab : ""
                    y: strip.height + status.height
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
