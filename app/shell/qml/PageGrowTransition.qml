import QtQuick
import Tarn.Design
import Tarn.Shell

// The router's page transition: every page the router view newly shows grows (and fades in)
// out of the spot of the last press when it was recent, else out of the bottom centre; pages
// uncovered by going back, and every page under reduced motion, appear as they are. So do the
// start-up splash and the first page after it: the window's first frames show the page itself,
// not a fade from the bare background.
// A page may instead declare `readonly property string pageTransition: "rise"`: it slides up
// from 6 % of its height while fading in, over the page below, and whenever the router takes it
// away (its own back, another page's pop, a redirect) it sinks back over what comes next, as the
// router view's exit; the router has moved on at once, so nothing waits for it. Under reduced
// motion, and once no one is signed in (a sign-out must not leave the user's page on screen), it
// goes at once. Shell.navigation.pageTransition decides the grow; this only runs the animations.
Item {
    id: grow
    objectName: "page-grow-transition"
    property var view: null
    property Item target: null
    property var shown: []
    property bool started: false
    // The view is busy while a page sinks away.
    readonly property bool running: anim.running || riseAnim.running || (grow.view !== null && grow.view.busy)
    // The last animation started: "grow", "rise" or "close" (a rise played backwards).
    property string kind: ""
    readonly property int duration: kind === "grow" ? scaleAnim.duration
                                  : kind === "close" ? grow.closeMs : riseMove.duration
    readonly property real riseFrom: 0.06
    readonly property int riseMs: 200
    readonly property int closeMs: 260
    // Ease-out cubic; the close runs it backwards, which is its mirror image.
    readonly property var riseCurve: [0.215, 0.61, 0.355, 1.0, 1, 1]
    readonly property var closeCurve: [0.645, 0.0, 0.785, 0.39, 1, 1]
    property Item under: null
    // The page sinking away, until the view lets it go.
    property Item leaving: null

    Scale { id: scaling }
    Translate { id: shift }

    function settle() {
        anim.stop()
        riseAnim.stop()
        if (grow.target) grow.restore(grow.target)
        grow.target = null
        // The page below shows through only while one rises over it.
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
        const below = grow.view && grow.view.depth > 1 ? grow.view.get(grow.view.depth - 2) : null
        if (below && grow.view.currentItem === page) {
            below.visible = true
            grow.under = below
        }
    }

    function rise(page) {
        shift.y = grow.riseFrom * page.height
        riseMove.from = grow.riseFrom * page.height
        page.opacity = 0
        page.transform = [shift]
        grow.target = page
        grow.kind = "rise"
        grow.showUnder(page)
        riseAnim.start()
    }

    // The router view asks before its top page goes: a rising page sinks back, any other (and
    // every page under reduced motion or without a signed-in user) goes at once.
    function exitFor(page) {
        if (!grow.started || !grow.rises(page) || TarnTheme.reduceMotion || !Shell.accounts.signedIn) return null
        // A rise still under way ends where it is going; the sink starts from the page in place.
        grow.settle()
        grow.kind = "close"
        grow.leaving = page
        return sink
    }

    function pageShown(page) {
        grow.settle()
        const isNew = page !== null && grow.shown.indexOf(page) < 0
        const pages = []
        for (let i = 0; grow.view && i < grow.view.depth; ++i) pages.push(grow.view.get(i))
        grow.shown = pages
        if (!isNew) return
        if (!grow.started) {
            if (page.objectName !== "splash-page") grow.started = true
            return
        }
        const t = Shell.navigation.pageTransition(grow.view, TarnTheme.reduceMotion)
        if (!t.animate) return
        if (grow.rises(page)) {
            grow.rise(page)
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
        NumberAnimation { id: riseMove; target: shift; property: "y"; to: 0; duration: grow.riseMs; easing.type: Easing.Bezier; easing.bezierCurve: grow.riseCurve }
        NumberAnimation { target: grow.target; property: "opacity"; from: 0; to: 1; duration: grow.riseMs; easing.type: Easing.Bezier; easing.bezierCurve: grow.riseCurve }
        onFinished: grow.settle()
    }

    // The router view's exit of a rising page: above the page that comes next (a redirect's new
    // page is made after it), out of reach of the pointer and the keyboard, and gone once it ends.
    ParallelAnimation {
        id: sink
        PropertyAction { target: grow.leaving; property: "z"; value: 1 }
        PropertyAction { target: grow.leaving; property: "enabled"; value: false }
        NumberAnimation { target: grow.leaving; property: "y"; from: 0; to: grow.riseFrom * (grow.view ? grow.view.height : 0); duration: grow.closeMs; easing.type: Easing.Bezier; easing.bezierCurve: grow.closeCurve }
        NumberAnimation { target: grow.leaving; property: "opacity"; from: 1; to: 0; duration: grow.closeMs; easing.type: Easing.Bezier; easing.bezierCurve: grow.closeCurve }
    }

    // The router may have left the splash before the window was built: its page is the first.
    Component.onCompleted: {
        if (grow.view) grow.view.exitTransition = grow.exitFor
        if (grow.view && grow.view.currentItem) grow.pageShown(grow.view.currentItem)
    }

    Connections {
        target: grow.view
        function onCurrentItemChanged() { grow.pageShown(grow.view.currentItem) }
        function onBusyChanged() { if (!grow.view.busy) grow.leaving = null }
    }
}
