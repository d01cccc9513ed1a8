import QtQuick
import Tarn.Platform

// Shows the router's stack: one page per entry, bottom first, each the size of the view; only the
// top one shows and has the focus. A page may declare `property var route` to receive
// {key, location, page, params, query}; every page's `RouterPage.view` is this view while it holds
// the page, and `RouterPage.current` is true while the page is on top.
// The view follows the router at once. Only the top page may linger as it goes: before the
// router takes it away, `exitTransition(page)` (when set) answers an animation that carries it
// away above whatever the router shows next (the page goes when the animation stops), or null to
// go at once; every other change is immediate.
// Plain Qt Quick, so that the first frame needs none of the controls' modules.
FocusScope {
    id: view

    property var router: null
    property var exitTransition: null
    // The pages, bottom first, and the keys of the entries they show.
    property var pages: []
    property var shownKeys: []
    readonly property int depth: view.pages.length
    readonly property Item currentItem: view.pages.length > 0 ? view.pages[view.pages.length - 1] : null
    // A page that went and is still moving away, with its animation.
    property Item leaving: null
    property var leavingMotion: null
    readonly property bool busy: view.leaving !== null

    function get(index) {
        return index >= 0 && index < view.pages.length ? view.pages[index] : null
    }

    function letGo() {
        const page = view.leaving
        const motion = view.leavingMotion
        view.leavingMotion = null
        if (motion && motion.running) motion.stop()
        view.leaving = null
        RouterPages.release(page)
    }

    function sync() {
        const entries = view.router ? view.router.stack : []
        let common = 0
        while (common < view.shownKeys.length && common < entries.length
               && view.shownKeys[common] === entries[common].key)
            ++common
        const pages = view.pages.slice(0, common)
        const keys = view.shownKeys.slice(0, common)
        if (view.pages.length > common) {
            // One that was still going goes now, before the next is asked for its way out.
            if (view.leaving) view.letGo()
            const top = view.currentItem
            const motion = view.exitTransition ? view.exitTransition(top) : null
            for (let i = view.pages.length - 1; i >= common; --i) {
                const page = view.pages[i]
                if (page === top && motion) {
                    RouterPages.mark(page, view, false)
                    view.leaving = page
                    view.leavingMotion = motion
                    motion.start()
                } else {
                    RouterPages.release(page)
                }
            }
        }
        for (let i = common; i < entries.length; ++i) {
            const page = RouterPages.make(entries[i].page, view, entries[i])
            if (!page) continue
            page.width = Qt.binding(() => view.width)
            page.height = Qt.binding(() => view.height)
            pages.push(page)
            keys.push(entries[i].key)
        }
        // Which page shows is settled before the view says its top changed.
        for (let i = 0; i < pages.length; ++i) {
            const onTop = i === pages.length - 1
            pages[i].visible = onTop
            RouterPages.mark(pages[i], view, onTop)
        }
        if (pages.length > 0) pages[pages.length - 1].focus = true
        view.shownKeys = keys
        view.pages = pages
    }

    onRouterChanged: sync()
    Component.onCompleted: sync()

    Connections {
        target: view.router
        function onStackChanged() { view.sync() }
    }
    Connections {
        target: view.leavingMotion
        function onRunningChanged() {
            if (view.leavingMotion && !view.leavingMotion.running) view.letGo()
        }
    }
}
