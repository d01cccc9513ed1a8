pragma ComponentBehavior: Bound
import QtQuick

// A page stack of its own for one detail pane: pushes stay in the pane, back pops there.
Item {
    id: nav
    property Component page: null
    property var stack: []
    readonly property int depth: stack.length + 1
    Loader { anchors.fill: parent; sourceComponent: nav.page; visible: nav.stack.length === 0 }
    Repeater {
        model: nav.stack.length
        Loader {
            required property int index
            anchors.fill: parent
            sourceComponent: nav.stack[index]
            visible: index === nav.stack.length - 1
        }
    }
    function push(component) { stack = stack.concat([component]) }
    function pop() { if (stack.length > 0) stack = stack.slice(0, stack.length - 1) }
}
