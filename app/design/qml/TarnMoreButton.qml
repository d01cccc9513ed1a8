pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Registry

// The more button: disabled with no actions, otherwise opens the action sheet with them, the
// destructive ones after the others. Each action is {label, icon, destructive, key, run}; the
// chosen one's `run` is called once the sheet has closed, and only while the button is still
// shown (its screen may have gone meanwhile).
TarnIconButton {
    id: more
    property var actions: []
    property string title: ""
    icon: TarnIcons.more
    enabled: more.actions.length > 0
    onClicked: {
        const all = more.actions
        const ordered = all.filter(a => !a.destructive).concat(all.filter(a => a.destructive))
        const items = ordered.map((a, i) => ({
            value: i, label: a.label, icon: a.icon ? a.icon : 0, destructive: a.destructive === true,
            key: a.key ? a.key : ""
        }))
        ShellServices.sheets.showAdaptiveSheet({ title: more.title, items: items }, function (chosen) {
            if (chosen === undefined || !more || !more.visible) return
            const action = ordered[chosen]
            if (action && typeof action.run === "function") action.run()
        })
    }
}
