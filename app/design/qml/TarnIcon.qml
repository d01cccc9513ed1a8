import QtQuick
import Tarn.Design

// One Lucide glyph by code point.
Text {
    property int code: TarnIcons.information
    property real size: 22
    width: size
    height: size
    text: TarnText.glyph(code)
    font: TarnText.iconFont(size)
    color: TarnTokens.textSecondary
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
