pragma ComponentBehavior: Bound
import QtQuick
import Tarn.Design

// The platform-styled spinner: a circular progress indicator of stroke 2 in `colour`.
// Most spinners sit hidden in buttons and lists; the canvas exists only while one is shown.
Item {
    id: spinner
    objectName: "tarn-spinner"
    property real size: 20
    property color colour: TarnTokens.accent
    property real strokeWidth: 2
    width: size
    height: size
    Accessible.role: Accessible.ProgressBar
    Repeater {
        model: spinner.visible ? 1 : 0
        Canvas {
            id: canvas
            anchors.fill: parent
            property real angle
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.lineWidth = spinner.strokeWidth
                ctx.strokeStyle = spinner.colour
                ctx.lineCap = "round"
                ctx.beginPath()
                const r = (width - spinner.strokeWidth) / 2
                ctx.arc(width / 2, height / 2, r, angle, angle + Math.PI * 1.5)
                ctx.stroke()
            }
            onAngleChanged: requestPaint()
            NumberAnimation on angle {
                from: 0; to: Math.PI * 2; duration: 1000; loops: Animation.Infinite
                running: !TarnTheme.reduceMotion
            }
            Connections {
                target: spinner
                function onColourChanged() { canvas.requestPaint() }
            }
        }
    }
}
