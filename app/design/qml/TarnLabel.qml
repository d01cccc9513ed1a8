import QtQuick
import Tarn.Design

// Text in a TarnText style. Plain text unless told otherwise: it may show outside text.
Text {
    id: label
    property string textStyle: "body"
    property real fontSize: -1
    property real maxScale: -1
    property real lineHeightFactor: -1
    property bool scaled: true
    property real letterSpacingOverride: NaN
    property int weightOverride: 0
    font: {
        const f = TarnText.fontIn(TarnTheme.state, textStyle, fontSize, scaled ? maxScale : 1.0)
        if (!isNaN(letterSpacingOverride)) f.letterSpacing = letterSpacingOverride
        if (weightOverride > 0) f.weight = weightOverride
        return f
    }
    lineHeightMode: Text.FixedHeight
    lineHeight: {
        if (lineHeightFactor > 0)
            return font.pixelSize * lineHeightFactor
        const base = TarnText.lineHeightIn(TarnTheme.state, textStyle, scaled ? maxScale : 1.0)
        return fontSize > 0 ? base * fontSize / TarnText.font(textStyle, -1, 1.0).pixelSize : base
    }
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    color: TarnTokens.textPrimary
    elide: Text.ElideRight
    // One line unless told otherwise: a line count brings its own wrap, and a wrap asked for
    // without a count means as many lines as the text needs.
    maximumLineCount: 1
    wrapMode: maximumLineCount > 1 ? Text.Wrap : Text.NoWrap

    // Once, when the caller's own values are in: a wrap and a line count bound together are
    // never touched later.
    Component.onCompleted: {
        if (wrapMode !== Text.NoWrap && maximumLineCount === 1)
            maximumLineCount = undefined
    }
}
