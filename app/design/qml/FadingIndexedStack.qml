import QtQuick
import Tarn.Design

// Keeps every page alive and cross-fades (150 ms) from the previous index to the new one.
Item {
    id: stack
    property int index: 0
    default property list<Item> pages
    property int previousIndex: -1
    property real t: 1
    onIndexChanged: {
        if (TarnTheme.reduceMotion) { fade.stop(); previousIndex = -1; t = 1; relayout(); return }
        previousIndex = lastIndex
        fade.restart()
    }
    property int lastIndex: 0
    Component.onCompleted: { lastIndex = index; relayout() }
    onPagesChanged: relayout()
    NumberAnimation {
        id: fade
        target: stack; property: "t"; from: 0; to: 1; duration: 150
        onFinished: stack.previousIndex = -1
    }
    onTChanged: relayout()
    function relayout() {
        lastIndex = index
        const curved = TarnRules.cubic(0.2, 0, 0.2, 1, t)
        for (let j = 0; j < pages.length; ++j) {
            const p = pages[j]
            p.parent = stack
            p.width = Qt.binding(() => stack.width)
            p.height = Qt.binding(() => stack.height)
            p.opacity = j === index ? curved : (j === previousIndex ? 1 - curved : 0)
            p.visible = j === index || j === previousIndex
            p.enabled = j === index
        }
    }
}
