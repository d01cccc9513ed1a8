import QtQuick

// Paints `colour` around a circle that fills the item, so what lies under it shows round (the
// software renderer has no shader masks).
Canvas {
    id: mask
    property color colour: "black"
    onColourChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.fillStyle = colour
        ctx.fillRule = Qt.OddEvenFill
        ctx.beginPath()
        ctx.rect(0, 0, width, height)
        ctx.arc(width / 2, height / 2, Math.min(width, height) / 2, 0, 2 * Math.PI, false)
        ctx.fill()
    }
}
