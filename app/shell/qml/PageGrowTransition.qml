import QtQuick
import QtQuick.Controls
import Tarn.Design
import Tarn.Shell

// The router's page transition: every page the router view newly shows grows (and fades in)
// out of the spot of the last press when it was recent, else out of the bottom centre; pages
// uncovered by going back, and every page under reduced motion, appear as they are. So do the
// start-up splash and the first page after it: the window's first frames show the page itself,
// not a fade from the bare background.
// A page may instead declare `readonly property string pageTransition: "rise"`: it slides up
// from 6 % of its height while fading in, over the page below, and its own close (closePage)
// plays that backwards before the router pops it; a page that declares
// `property PageGrowTransition pageTransitions` gets this item there to call it.
// Shell.pageTransition decides the grow; this only runs the animations.
Item {
    id: grow
    objectName: "page-grow-transition"
    property var view: null
    property Item target: null
    property var shown: []
    property bool started: false
    readonly property bool running: anim.running || riseAnim.running
    // The last animation started: "grow", "rise" or "close" (a rise played backwards).
    property string kind: ""
    readonly property int duration: kind === "grow" ? scaleAnim.duration : riseMove.duration
    readonly property real riseFrom: 0.06
    readonly property int riseMs: 200
    readonly property int closeMs: 260
    // Ease-out cubic; the close runs it backwards, which is its mirror image.
    readonly property var riseCurve: [0.215, 0.61, 0.355, 1.0, 1, 1]
    readonly property var closeCurve: [0.645, 0.0, 0.785, 0.39, 1, 1]
    property Item under: null

    Scale { id: scaling }
    Translate { id: shift }

    function settle() {
        anim.stop()
        riseAnim.stop()
        if (grow.target) grow.restore(grow.target)
        grow.target = null
        // The page below shows through only while one rises over it or closes off it.
        if (grow.under && grow.view && grow.under !== grow.view.currentItem) grow.under.visible = false
        grow.under = null
    }

    function restore(page) {
        page.transform = []
        page.opacity = 1
    }

    function rises(page) {
        return page !== null && page.pageTransition === "rise"
    }

    function showUnder(page) {
        const below = grow.view && grow.view.depth > 1 ? grow.view.get(grow.view.depth - 2, StackView.DontLoad) : null
        if (below && grow.view.currentItem === page) {
            below.visible = true
            grow.under = below
        }
    }

    function rise(page, closing) {
        shift.y = closing ? 0 : grow.riseFrom * page.height
        riseMove.from = closing ? 0 : grow.riseFrom * page.height
        riseMove.to = closing ? grow.riseFrom * page.height : 0
        riseFade.from = closing ? 1 : 0
        riseFade.to = closing ? 0 : 1
        riseMove.duration = closing ? grow.closeMs : grow.riseMs
        riseFade.duration = riseMove.duration
        riseMove.easing.bezierCurve = closing ? grow.closeCurve : grow.riseCurve
        riseFade.easing.bezierCurve = riseMove.easing.bezierCurve
        page.opacity = riseFade.from
        page.transform = [shift]
        grow.target = page
        grow.kind = closing ? "close" : "rise"
        grow.showUnder(page)
        riseAnim.closing = closing
        riseAnim.start()
    }

    // Closes the router's top page: a rising page sinks back first, any other goes at once.
    function closePage(page) {
        if (!grow.view || !grow.view.router || grow.view.currentItem !== page) return
        if (riseAnim.running && riseAnim.closing) return
        grow.settle()
        if (!grow.rises(page) || TarnTheme.reduceMotion) {
            grow.view.router.pop()
            return
        }
        grow.rise(page, true)
    }

    function pageShown(page) {
        grow.settle()
        const isNew = page !== null && grow.shown.indexOf(page) < 0
        const pages = []
        for (let i = 0; grow.view && i < grow.view.depth; ++i) pages.push(grow.view.get(i, StackView.DontLoad))
        grow.shown = pages
        if (page !== null && "pageTransitions" in page) page.pageTransitions = grow
        if (!isNew) return
        if (!grow.started) {
            if (page.objectName !== "splash-page") grow.started = true
            return
        }
        const t = Shell.pageTransition(grow.view, TarnTheme.reduceMotion)
        if (!t.animate) return
        if (grow.rises(page)) {
            grow.rise(page, false)
            return
        }
        // Relative to the page, which may get its size only after it is shown.
        scaling.origin.x = Qt.binding(() => (t.alignX + 1) / 2 * page.width)
        scaling.origin.y = Qt.binding(() => (t.alignY + 1) / 2 * page.height)
        scaling.xScale = t.fromScale
        scaling.yScale = t.fromScale
        page.opacity = 0
        page.transform = [scaling]
        grow.target = page
        grow.kind = "grow"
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

    ParallelAnimation {
        id: riseAnim
        property bool closing: false
        NumberAnimation { id: riseMove; target: shift; property: "y"; easing.type: Easing.Bezier }
        NumberAnimation { id: riseFade; target: grow.target; property: "opacity"; easing.type: Easing.Bezier }
        onFinished: {
            const page = grow.target
            const closing = riseAnim.closing
            riseAnim.closing = false
            // Left on screen as it sank until the router drops it: no flash back into place.
            if (closing && page && grow.view && grow.view.currentItem === page) {
                grow.target = null
                grow.under = null
                grow.view.router.pop()
                return
            }
            grow.settle()
        }
    }

    // The router may have left the splash before the window was built: its page is the first.
    Component.onCompleted: if (grow.view && grow.view.currentItem) grow.pageShown(grow.view.currentItem)

    Connections {
        target: grow.view
        function onCurrentItemChanged() { grow.pageShown(grow.view.currentItem) }
    }
}
