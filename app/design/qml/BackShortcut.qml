import QtQuick
import Tarn.Platform
import Tarn.Registry

// Esc and Alt+Left as a page's way back, while the page is shown on the router's top page (or
// inside it, as a detail pane's page) and no action sheet, which takes Esc itself, is open.
Shortcut {
    id: shortcut
    property Item page: null
    // Something of the page's own (its drawer, a sheet) takes Esc for itself meanwhile.
    property bool taken: false
    readonly property Item stackItem: {
        for (let p = shortcut.page; p; p = p.parent)
            if (p.RouterPage.view) return p
        return null
    }
    // A part of the page that is a way back of its own (takesEscape: a detail page over the
    // page's content) holds the keyboard: Esc is its, not the page's.
    readonly property bool heldInside: {
        const w = shortcut.page ? shortcut.page.Window.window : null
        for (let p = w ? w.activeFocusItem : null; p && p !== shortcut.page; p = p.parent)
            if (p.takesEscape === true) return true
        return false
    }
    sequences: ["Esc", "Alt+Left"]
    enabled: shortcut.page !== null && shortcut.page.visible && shortcut.stackItem !== null
             && shortcut.stackItem.RouterPage.current && !ShellServices.sheets.open && !shortcut.taken
             && !shortcut.heldInside
}
