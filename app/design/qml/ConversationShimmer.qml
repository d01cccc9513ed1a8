import QtQuick
import Tarn.Design

// The placeholder of media that is still loading: a light band sweeping left to right over the
// muted surface every 1.3 s, slightly tilted. With reduced motion it stands still where it is
// and sweeps on from there when motion is allowed again. Fills what its parent gives it.
Item {
    id: shimmer
    objectName: "convo-shimmer"
    // The sweep's position, 0 to 1 (each placeholder runs its own).
    property real t
    // The gradient runs from (x − 1, −0.3) to (x + 1, 0.3) in the box's alignment coordinates.
    readonly property real x0: 3 * shimmer.t - 1.5
    readonly property real dx: shimmer.width
    readonly property real dy: 0.3 * shimmer.height
    readonly property real bandLength: Math.sqrt(shimmer.dx * shimmer.dx + shimmer.dy * shimmer.dy)
    clip: true
    implicitWidth: 160
    implicitHeight: 96
    Accessible.role: Accessible.Animation
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        color: TarnTokens.fill
    }
    // The band: the gradient's whole length, centred on its midpoint and turned along it; past
    // its ends the muted surface goes on, as the gradient's end colours would.
    Rectangle {
        width: shimmer.bandLength
        height: 4 * Math.max(shimmer.width, shimmer.height) + 4
        x: (shimmer.x0 + 1) / 2 * shimmer.width - width / 2
        y: shimmer.height / 2 - height / 2
        rotation: Math.atan2(shimmer.dy, shimmer.dx) * 180 / Math.PI
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: TarnTokens.fill }
            GradientStop { position: 0.5; color: TarnTokens.fillStrong }
            GradientStop { position: 1.0; color: TarnTokens.fill }
        }
    }
    NumberAnimation {
        id: sweep
        objectName: "convo-shimmer-sweep"
        target: shimmer
        property: "t"
        from: 0
        to: 1
        duration: 1300
        loops: Animation.Infinite
        running: true
        paused: TarnTheme.reduceMotion
    }
}
