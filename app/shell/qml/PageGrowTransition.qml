import QtQuick
import QtQuick.Controls
import Tarn.Design
import Tarn.Shell

// The router's page transition: every page the router view newly shows grows (and fades in)
// out of the spot of the last press when it was recent, else out of the bottom centre; pages
// uncovered by going back, and every page under reduced motion, appear as they are. So do the
// start-up splash and the first page after it: the window's first frames show the page itself,
// not a fade from the bare background.
// Shell.pageTransition decides; this only runs the animation.
Item {
    id: grow
    objectName: "page-grow-transition"
    property var view: null
    property Item target: null
    property var shown: []
    property bool started: false
    readonly property bool running: anim.running

    Scale { id: scaling }

    function settle() {
        anim.stop()
        if (grow.target) grow.restore(grow.target)
        grow.target = null
    }

    function restore(page) {
        page.transform = []
        page.opacity = 1
    }

    function pageShown(page) {
        grow.settle()
        const isNew = page !== null && grow.shown.indexOf(page) < 0
        const pages = []
        for (let i = 0; grow.view && i < grow.view.depth; ++i) pages.push(grow.view.get(i, StackView.DontLoad))
        grow.shown = pages
        if (!isNew) return
        if (!grow.started) {
            if (page.objectName !== "splash-page") grow.started = true
            return
        }
        const t = Shell.pageTransition(grow.view, TarnTheme.reduceMotion)
        if (!t.animate) return
        // Relative to the page, which may get its size only after it is shown.
        scaling.origin.x = Qt.binding(() => (t.alignX + 1) / 2 * page.width)
        scaling.origin.y = Qt.binding(() => (t.alignY + 1) / 2 * page.height)
        scaling.xScale = t.fromScale
        scaling.yScale = t.fromScale
        page.opacity = 0
        page.transform = [scaling]
        grow.target = page
        scaleAnim.duration = t.duration
        fadeAnim.duration = t.duration
        scaleAnim.from = t.fromScale
        anim.start()
    }

    ParallelAnimation {
        id: anim
        NumberAnimation { id: scaleAnim; target: scaling; properties: "xScale,yScale"; to: 1; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0, 0, 1, 1, 1] }
        NumberAnimation { id: fadeAnim; target: grow.target; property: "opacity"; from: 0; to: 1; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0, 0, 1, 1, 1] }
        onFinished: grow.settle()
    }

    // The router may have left the splash before the window was built: its page is the first.
    Component.onCompleted: if (grow.view && grow.view.currentItem) grow.pageShown(grow.view.currentItem)

    Connections {
        target: grow.view
        function onCurrentItemChanged() { grow.pageShown(grow.view.currentItem) }
    }
}
