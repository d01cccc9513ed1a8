import QtQuick
import Tarn.Design

// Glass behind a circular control, only inside a glass toolbar.
Item {
    id: circle
    property real size: 44
    property bool inToolbar: false
    readonly property bool glass: inToolbar && TarnTheme.liquid
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Loader {
        active: circle.glass
        anchors.centerIn: parent
        // The Loader's size is the surface's: the surface reads nothing from outside.
        width: circle.size
        height: circle.size
        sourceComponent: TarnGlassSurface {
            objectName: "tarn-glass-circle"
            radius: width / 2
            shadow: true
            edge: "all"
            allowNative: true
            interactive: true
        }
    }
    Item { id: holder; anchors.fill: parent; z: 1 }
}
