import QtQuick
import QtQuick.Controls.Basic

// Shows the router's stack: one page per entry, bottom first. A page may declare
// `property var route` to receive {key, location, page, params, query}.
// The view follows the router at once. Only the top page may linger as it goes: before the
// router takes it away, `exitTransition(page)` (when set) answers a Transition it leaves with,
// above whatever the router shows next, or null to go at once; every other change is immediate.
StackView {
    id: view

    property var router: null
    property var shownKeys: []
    property var exitTransition: null
    // What the router uncovers is there at once; only the leaving page moves.
    popEnter: null

    function sync() {
        const entries = view.router ? view.router.stack : []
        let common = 0
        while (common < view.shownKeys.length && common < entries.length
               && view.shownKeys[common] === entries[common].key)
            ++common
        if (view.depth > common) {
            const top = view.currentItem
            const leaving = top !== null && view.exitTransition ? view.exitTransition(top) : null
            view.popExit = leaving
            const how = leaving ? StackView.PopTransition : StackView.Immediate
            if (common === 0)
                view.clear(how)
            else
                view.pop(view.get(common - 1, StackView.DontLoad), how)
        }
        for (let i = common; i < entries.length; ++i)
            view.push(entries[i].page, { route: entries[i] }, StackView.Immediate)
        view.shownKeys = entries.map(e => e.key)
    }

    onRouterChanged: sync()
    Component.onCompleted: sync()

    Connections {
        target: view.router
        function onStackChanged() { view.sync() }
    }
}
