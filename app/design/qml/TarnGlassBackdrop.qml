import QtQuick
import Qt5Compat.GraphicalEffects

// What lies behind a glass surface, blurred and masked to its shape. A file of its own, loaded
// by URL only where a surface blurs, so the effects module is not loaded before then.
Item {
    id: root
    // The TarnGlassSurface it is drawn for.
    property TarnGlassSurface surface: null
    readonly property Item backdrop: surface ? surface.backdrop : null

    ShaderEffectSource {
        id: src
        anchors.fill: parent
        visible: false
        sourceItem: root.backdrop
        sourceRect: root.backdrop ? root.surface.mapToItem(root.backdrop, 0, 0, root.surface.width, root.surface.height)
                                  : Qt.rect(0, 0, 0, 0)
    }
    GaussianBlur {
        id: blurred
        anchors.fill: parent
        source: src
        radius: root.surface ? root.surface.look.blurSigma * 2 : 0
        samples: root.surface ? 1 + root.surface.look.blurSigma * 4 : 1
        visible: false
    }
    HueSaturation {
        id: saturated
        anchors.fill: parent
        source: blurred
        saturation: root.surface && root.surface.look.saturate ? 0.5 : 0
        visible: false
    }
    Rectangle {
        id: shape
        anchors.fill: parent
        radius: root.surface ? root.surface.radius : 0
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        source: saturated
        maskSource: shape
    }
}
