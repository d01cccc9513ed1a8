import QtQuick
import Tarn.Design

// A circular ring around a round picture: the part `value` (0..1) drawn from the top, or, when
// `indeterminate`, a quarter turning.
Canvas {
    id: ring
    property real value: 0
    property bool indeterminate: false
    property real stroke: 4
    property color colour: TarnTokens.accent
    property real turn
    onValueChanged: requestPaint()
    onColourChanged: requestPaint()
    onTurnChanged: requestPaint()
    onWidthChanged: requestPaint()
    NumberAnimation on turn {
        running: ring.indeterminate && ring.visible && !TarnTheme.reduceMotion
        from: 0; to: 2 * Math.PI; duration: 1000; loops: Animation.Infinite
    }
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const r = Math.min(width, height) / 2 - stroke / 2
        if (r <= 0) return
        ctx.lineWidth = stroke
        ctx.lineCap = "round"
        ctx.strokeStyle = colour
        ctx.beginPath()
        const start = -Math.PI / 2 + (indeterminate ? turn : 0)
        const span = indeterminate ? Math.PI / 2 : 2 * Math.PI * Math.max(0, Math.min(1, value))
        if (span <= 0) return
        ctx.arc(width / 2, height / 2, r, start, start + span, false)
        ctx.stroke()
    }
}
