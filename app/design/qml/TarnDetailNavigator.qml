pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Platform

// A page stack of its own for one detail pane: its first page is `firstPage`; a router entry pushed
// from inside the pane (pushEntry, reached through the shell's pushFrom) stays in the pane, and
// back (Esc, Alt+Left, or a pushed page's own back control) pops it there, giving the keyboard
// back to where it was. Pushed pages read `RouterPage.current` as "on top of this pane while the
// pane is shown": `active` says the latter (the page around the pane is on top, no sheet open).
FocusScope {
    id: nav
    property Component firstPage: null
    property bool active: true
    // Found by pushFrom and by pages that go back, walking up from themselves.
    readonly property bool detailNavigatorMarker: true
    // The pushed pages, bottom first, and what had the keyboard when each came.
    property var pages: []
    property var focusBefore: []
    readonly property int depth: pages.length + 1
    readonly property Item currentItem: pages.length > 0 ? pages[pages.length - 1] : first.item

    Accessible.role: Accessible.Pane
    // Named for a screen reader by the page on top (through the loaders a page may sit in).
    Accessible.name: nav.titleOf(nav.currentItem)
    function titleOf(p) {
        if (!p) return ""
        if (typeof p.title === "string") return p.title
        return p.item !== undefined ? nav.titleOf(p.item) : ""
    }

    function pushEntry(entry) {
        if (!entry || !entry.page) return false
        const made = RouterPages.make(entry.page, nav, entry)
        if (!made) return false
        made.width = Qt.binding(() => nav.width)
        made.height = Qt.binding(() => nav.height)
        const win = nav.Window.window
        nav.focusBefore = nav.focusBefore.concat([win ? win.activeFocusItem : null])
        nav.pages = nav.pages.concat([made])
        nav.mark()
        made.focus = true
        made.forceActiveFocus()
        return true
    }
    function pop() {
        if (nav.pages.length === 0) return false
        const top = nav.pages[nav.pages.length - 1]
        const back = nav.focusBefore[nav.focusBefore.length - 1]
        nav.pages = nav.pages.slice(0, nav.pages.length - 1)
        nav.focusBefore = nav.focusBefore.slice(0, nav.focusBefore.length - 1)
        RouterPages.release(top)
        nav.mark()
        if (back && back.visible) back.forceActiveFocus()
        else if (nav.currentItem) nav.currentItem.forceActiveFocus()
        return true
    }
    // Which page shows, and which one is on top, settled together.
    function mark() {
        first.visible = nav.pages.length === 0
        first.focus = nav.pages.length === 0
        for (let i = 0; i < nav.pages.length; ++i) {
            const onTop = i === nav.pages.length - 1
            nav.pages[i].visible = onTop
            RouterPages.mark(nav.pages[i], nav, onTop && nav.active)
        }
    }
    onActiveChanged: mark()

    // A slot, not a Loader: the first page may be written in a file with bound components.
    TarnPartSlot {
        id: first
        objectName: "detail-navigator-first"
        anchors.fill: parent
        fillsWidth: true
        fillsHeight: true
        focus: true
        sourceComponent: nav.firstPage
    }
    Shortcut {
        sequences: ["Esc", "Alt+Left"]
        enabled: nav.depth > 1 && nav.active
        onActivated: nav.pop()
        // A pushed page and the hub around the pane go back the same way: either takes the key.
        onActivatedAmbiguously: nav.pop()
    }
}
