import QtQuick
import Tarn.Design

// The brand mark, plain in theme colours or boxed on its own dark square.
Item {
    id: mark
    property real size: 56
    property bool boxed: false
    width: size
    height: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "TarnPhone"
    BrandMarkPainter {
        anchors.fill: parent
        strokeColour: mark.boxed ? "#F2F1EC" : TarnTokens.textPrimary
        dotColour: mark.boxed ? "#C2410C" : TarnTokens.accent
        background: mark.boxed ? "#171612" : "transparent"
        Accessible.ignored: true
    }
}
