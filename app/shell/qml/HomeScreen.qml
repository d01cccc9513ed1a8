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
                ShellStatusStrip {
                    id: status
                    y: strip.height
                    width: parent.width
                }
                Item {
                    objectName: screen.home ? "shell-section-" + screen.home.currentTab : ""
                    y: strip.height + status.height
                    width: parent.width
                    height: parent.height - y
                    Loader {
                        anchors.fill: parent
                        sourceComponent: !screen.home ? null
                            : screen.home.currentTab === "calls" ? callsSection
                            : screen.home.currentTab === "people" ? peopleSection
                            : screen.home.currentTab === "keypad" ? keypadSection
                            : unavailable
                    }
                }
            }
        }
    }

    // A section whose feature is not part of this build.
    Component {
        id: unavailable
        TarnEmptyState {
            titleKey: "shell-section-empty"
            icon: screen.home ? screen.icons[screen.home.currentTab] : TarnIcons.inbox
            title: screen.home ? screen.t("app.shell.tab." + screen.home.currentTab) : ""
            message: screen.t("app.shell.section_unavailable")
        }
    }
    // Calls: the history list (360 wide) beside the call picked in it.
    Component {
        id: callsSection
        SplitView {
            objectName: "shell-calls-split"
            listWidth: 360
            list: unavailable
            emptyIcon: TarnIcons.history
            emptyTitle: screen.t("app.nav.select_call")
            emptyHint: screen.t("app.nav.select_call_hint")
        }
    }
    // People: the people list beside the contact picked in it.
    Component {
        id: peopleSection
        SplitView {
            objectName: "shell-people-split"
            listWidth: 360
            list: unavailable
            emptyIcon: TarnIcons.people
            emptyTitle: screen.t("app.nav.select_contact")
            emptyHint: screen.t("app.nav.select_contact_hint")
        }
    }
    // Keypad: with room for both, the keypad (400 wide) beside the recents; else the keypad alone.
    Component {
        id: keypadSection
        Item {
            id: keypad
            readonly property bool split: screen.home !== null && screen.home.keypadSplit(width)
            TarnSplitPane {
                objectName: "shell-keypad-split"
                visible: keypad.split
                anchors.fill: parent
                sideWidth: 400
                side: Loader { sourceComponent: keypad.split ? unavailable : null }
                detail: Item {
                    objectName: "keypad-recents"
                    Loader { anchors.fill: parent; sourceComponent: keypad.split ? recentsUnavailable : null }
                }
            }
            KeypadPageFrame {
                objectName: "shell-keypad-page"
                visible: !keypad.split
                anchors.fill: parent
                page: keypad.split ? null : unavailable
            }
        }
    }
    Component {
        id: recentsUnavailable
        TarnEmptyState {
            icon: TarnIcons.history
            title: screen.t("app.shell.tab.calls")
            message: screen.t("app.shell.section_unavailable")
        }
    }
}
