import QtQuick
import Tarn.Design

// The surface bars, rails, floating buttons and dial keys are drawn on.
Item {
    id: root
    property real radius: 0
    property bool shadow: false
    property string edge: "all"
    property bool allowNative: false
    property bool interactive: false
    property string styleOverride: ""
    // What lies behind the glass, blurred for the blur and liquid styles (GPU scene graph only).
    property Item backdrop: null
    default property alias content: holder.data
    readonly property GlassLook look: GlassLook {
        edge: root.edge
        shadow: root.shadow
        allowNative: root.allowNative
        styleOverride: root.styleOverride
    }
    readonly property bool usesNativeView: look.native

    TarnShadow {
        objectName: "tarn-glass-shadow"
        visible: !root.usesNativeView && root.look.shadows.length > 0
        anchors.fill: parent
        anchors.margins: -48
        radius: root.radius
        shadows: root.look.shadows
    }
    Loader {
        objectName: "tarn-glass-backdrop"
        anchors.fill: parent
        active: !root.usesNativeView && root.look.blurSigma > 0 && root.backdrop !== null
                && GraphicsInfo.api !== GraphicsInfo.Software
        // By URL, so that the effects it uses load with the first blurred surface.
        source: active ? "TarnGlassBackdrop.qml" : ""
        onLoaded: item.surface = root
    }
    Rectangle {
        objectName: "tarn-glass-fill"
        anchors.fill: parent
        visible: !root.usesNativeView
        radius: root.radius
        color: root.look.fill
        border.width: root.look.borderSides ? root.look.borderWidth : 0
        border.color: root.look.borderColour
        antialiasing: true
    }
    Rectangle {
        objectName: "tarn-glass-top-edge"
        visible: !root.usesNativeView && root.look.borderTop && !root.look.borderSides
        width: parent.width
        height: root.look.borderWidth
        color: root.look.borderColour
    }
    TarnGlassView {
        visible: root.usesNativeView
        anchors.fill: parent
        radius: root.radius
        interactive: root.interactive
    }
    Item { id: holder; anchors.fill: parent; z: 1 }
    GlassSheenPainter {
        objectName: "tarn-glass-sheen"
        visible: !root.usesNativeView && root.look.sheen
        anchors.fill: parent
        radius: root.radius
        dark: TarnTheme.dark
        z: 2
    }
}
