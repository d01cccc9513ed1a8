import QtQuick
import Tarn.Design

// Where the host's native glass view sits: 12 beyond the child on every side. This build's
// host draws no native glass, so the view itself paints nothing; it carries the creation
// parameters the host channel would receive.
Item {
    id: view
    objectName: "tarn-glass-view"
    property real radius: 0
    property bool interactive: false
    property bool dark: TarnTheme.dark
    readonly property string viewType: "com.quorvane.velk/glass"
    readonly property var creationParams: ({ "radii": [radius, radius, radius, radius], "tint": null,
                                             "interactive": interactive, "dark": dark, "outset": 12.0 })
    default property alias content: holder.data
    Item {
        objectName: "tarn-glass-native"
        anchors.fill: parent
        anchors.margins: -12
        enabled: false
        Accessible.ignored: true
    }
    Item { id: holder; anchors.fill: parent }
}
