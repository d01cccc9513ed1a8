import QtQuick
import QtQuick.Controls

// Shows the router's stack: one page per entry, bottom first. A page may declare
// `property var route` to receive {key, location, page, params, query}.
StackView {
    id: view

    property var router: null
    property var shownKeys: []

    function sync() {
        const entries = view.router ? view.router.stack : []
        let common = 0
        while (common < view.shownKeys.length && common < entries.length
               && view.shownKeys[common] === entries[common].key)
            ++common
        if (common === 0)
            view.clear(StackView.Immediate)
        else
            while (view.depth > common)
                view.pop(StackView.Immediate)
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
