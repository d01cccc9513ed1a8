import QtQuick
import Tarn.Design

// The entrance of a newly shown message: what binds to `t` fades in while rising 12 px into
// place (`rise`) over 200 ms. With reduced motion, or until played, it stands as it is.
QtObject {
    id: arrival
    property real t: 1
    readonly property real rise: (1 - t) * 12
    // Played at least once (for the tests: a message shown at once never is).
    property bool played: false
    function play() {
        if (TarnTheme.reduceMotion) return
        arrival.played = true
        entrance.restart()
    }
    // Back in place at once (a view made again for another message).
    function stand() {
        entrance.stop()
        arrival.t = 1
        arrival.played = false
    }
    property NumberAnimation entrance: NumberAnimation {
        target: arrival
        property: "t"
        from: 0
        to: 1
        duration: 200
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.2, 0, 0, 1, 1, 1]
    }
}
