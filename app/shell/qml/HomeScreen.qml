import QtQuick
import Tarn

// Route "/home": the main navigation shell. Its state object comes from Shell.newHomeShell and
// lives as long as this page; sections whose features are not built show an empty state.
Item {
    id: screen
    objectName: "home-screen"
    property var route
    implicitWidth: 1000
    implicitHeight: 640
    property var home: null
    readonly property int rev: Shell.textRevision
    function t(key, args) { return Shell.text(key, screen.rev, args || {}) }
    readonly property var icons: ({ "calls": TarnIcons.history, "messages": TarnIcons.message,
                                     "people": TarnIcons.people, "keypad": TarnIcons.keypad })

    Component.onCompleted: {
        const q = screen.route && screen.route.query ? screen.route.query : {}
        screen.home = Shell.newHomeShell(q.tab || "", q.filter || "")
    }
    Component.onDestruction: if (screen.home) Shell.releaseHomeShell(screen.home)

    Rectangle { anchors.fill: parent; color: TarnTokens.background }

    TarnNavScaffold {
        id: scaffold
        anchors.fill: parent
        visible: screen.home !== null
        items: screen.home ? screen.home.tabs.map(tab => ({ key: "shell-tab-" + tab, label: screen.t("app.shell.tab." + tab),
                                                             icon: screen.icons[tab] })) : []
        selectedIndex: screen.home ? screen.home.currentIndex : 0
        onSelect: (i) => screen.home.select(screen.home.tabs[i])
        body: Component {
            Item {
                objectName: "shell-body"
                ShellTopStrip {
                    id: strip
                    width: parent.width
                    title: screen.home ? screen.t("app.shell.tab." + screen.home.currentTab) : ""
                }
                Item {
                    objectName: screen.home ? "shell-section-" + screen.home.currentTab : ""
                    y: strip.height
                    width: parent.width
                    height: parent.height - strip.height
                    TarnEmptyState {
                        anchors.fill: parent
                        titleKey: "shell-section-empty"
                        icon: screen.home ? screen.icons[screen.home.currentTab] : TarnIcons.inbox
                        title: screen.home ? screen.t("app.shell.tab." + screen.home.currentTab) : ""
                        message: screen.t("app.shell.section_unavailable")
                    }
                }
            }
        }
    }
}
